/*
 * Turns live UI components into flat rectangles and text in canvas pixels, appended to a list the
 * caller passes in. Before and After both go through Place, which finds an element's box from its
 * world matrix, and for world-space elements through the stored projection, so SetProjection must
 * come first in a frame that shows such bars. The order of the appended items matters, since later
 * ones are meant to cover earlier ones. Icon textures are painted on first use and kept until the
 * builder is destroyed.
 */
#include "app/ui_item_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/icon_painter.h"

namespace Qor::App {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr int kIconPixels = 128;  // icons show at up to ~72 canvas px, so this stays crisp when scaled
constexpr float kBannerHeight = 80;  // canvas px
// The notice: a pill centred under the top bar and the balance, clear of the shop below.
constexpr float kNoticeTop = 228, kNoticeWidth = 320, kNoticeHeight = 44, kNoticeTextHeight = 26;  // canvas px
constexpr float kMinBarHeight = 6;   // canvas px, so a far bar still reads

float Luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
Color Scaled(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
// Mixes 30% of the colour with 70% of its own grey, then dims the result to 72%. Pure red (1, 0,
// 0) has grey 0.3 and becomes about (0.37, 0.15, 0.15), so a hint of the hue survives.
Color Greyed(Color c) {
  const float grey = Luminance(c);
  const float keep = 0.3f, dim = 0.72f;
  return {(c.r * keep + grey * (1 - keep)) * dim, (c.g * keep + grey * (1 - keep)) * dim, (c.b * keep + grey * (1 - keep)) * dim,
          c.a * 0.92f};
}

gfx::TextAlign ToGfx(engine::TextAlign a) {
  switch (a) {
    case engine::TextAlign::Left: return gfx::TextAlign::Left;
    case engine::TextAlign::Right: return gfx::TextAlign::Right;
    case engine::TextAlign::Center: break;
  }
  // Center leaves the switch by its break, so a value outside the enum also ends up centred.
  return gfx::TextAlign::Center;
}

// Where the text's last run of digits starts (a minus before it included) and ends.
bool TrailingDigits(const std::string& text, size_t& begin, size_t& end) {
  // The digits need not end the text: in "Wave 3: 250 gold" the run found is 250, and " gold" lies
  // after its end.
  end = text.find_last_of("0123456789");
  if (end == std::string::npos) return false;
  ++end;
  begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
  // Any minus right before the digits counts as a sign, even one meant as a dash: "3-5" gives -5.
  if (begin > 0 && text[begin - 1] == '-') --begin;
  return true;
}

// The length of a matrix column is the object's scale along that axis, whatever its rotation.
float ColumnLength(const engine::Mat4& m, int column) {
  return std::sqrt(m.At(0, column) * m.At(0, column) + m.At(1, column) * m.At(1, column) + m.At(2, column) * m.At(2, column));
}

}  // namespace

bool TrailingNumber(const std::string& text, int64_t& value) {
  size_t begin = 0, end = 0;
  if (!TrailingDigits(text, begin, end)) return false;
  // Shown numbers are 32-bit; a longer run of digits is no number of ours.
  if (end - begin > 11) return false;
  // At most 11 characters with at least one digit get here, so stoll can neither overflow nor fail
  // to parse. On the false returns above, `value` is left as it was.
  value = std::stoll(text.substr(begin, end - begin));
  return true;
}

// Replaces the old sign together with the digits, so "HP -5" with 12 becomes "HP 12". Text without
// digits comes back unchanged.
std::string WithTrailingNumber(const std::string& text, int64_t value) {
  size_t begin = 0, end = 0;
  if (!TrailingDigits(text, begin, end)) return text;
  return text.substr(0, begin) + std::to_string(value) + text.substr(end);
}

CanvasProjection CanvasProjection::Of(const gfx::CameraView& view) {
  CanvasProjection projection;
  projection.viewProjection =
      engine::Mat4::Perspective(view.fovYDegrees * engine::kDegToRad, gfx::kCanvasWidth / gfx::kCanvasHeight, view.nearZ, view.farZ) *
      engine::Mat4::View(view.position, view.rotation);
  return projection;
}

// Works out only the x, y and w rows of the clip-space point. Depth is not needed for a flat
// position, so points beyond the near and far planes are not rejected here. `canvas` is written
// only on success.
bool CanvasProjection::ToCanvas(Vec3 p, Vec2& canvas) const {
  const engine::Mat4& m = viewProjection;
  const float x = m.At(0, 0) * p.x + m.At(0, 1) * p.y + m.At(0, 2) * p.z + m.At(0, 3);
  const float y = m.At(1, 0) * p.x + m.At(1, 1) * p.y + m.At(1, 2) * p.z + m.At(1, 3);
  const float w = m.At(3, 0) * p.x + m.At(3, 1) * p.y + m.At(3, 2) * p.z + m.At(3, 3);
  // A w at or near zero would blow up the division below, and a negative one would mirror the
  // point onto the canvas.
  if (w <= 1e-4f) return false;
  // Maps -1..1 to the canvas and flips y, which grows downward there: x/w = 0.5 lands at 75% of
  // the width, y/w = 0.5 at 25% of the height.
  canvas = {(x / w * 0.5f + 0.5f) * gfx::kCanvasWidth, (0.5f - y / w * 0.5f) * gfx::kCanvasHeight};
  return true;
}

UiItemBuilder::UiItemBuilder(gfx::Renderer& renderer) : renderer_(renderer) {}

// Releases through the renderer reference, so the renderer must outlive this builder.
UiItemBuilder::~UiItemBuilder() {
  for (auto& [name, texture] : icons_) renderer_.ReleaseTexture(texture);
}

gfx::TextureHandle UiItemBuilder::Icon(const std::string& name) {
  auto [it, fresh] = icons_.try_emplace(name);
  // Only a name not seen before is painted and uploaded; later calls return the stored handle.
  if (fresh) it->second = renderer_.UploadTexture(kIconPixels, kIconPixels, PaintIcon(name, kIconPixels), {true, false});
  return it->second;
}

UiItemBuilder::Placement UiItemBuilder::Place(const engine::UiRect& rect, const engine::Mat4& world) const {
  Placement p;
  if (!rect.worldSpace) {
    // A screen-space matrix holds the element's centre in canvas pixels. A 200x60 rect scaled by
    // 1.5 at (640, 360) becomes 300x90 with its top left at (490, 315).
    const Vec2 size{rect.size.x * ColumnLength(world, 0), rect.size.y * ColumnLength(world, 1)};
    p.topLeft = Vec2{world.At(0, 3), world.At(1, 3)} - size * 0.5f;
    p.size = size;
    p.visible = true;
    return p;
  }
  // A world-space element is a quad in its object's XY plane; its width and height on screen
  // are those of the projected quad, so a bar tilted toward the camera keeps its look.
  const float hw = rect.size.x * 0.5f, hh = rect.size.y * 0.5f;
  // The centre and the four edge midpoints are projected. If one of them fails, the element stays
  // invisible, as a partly projected bar would have no meaningful size.
  Vec2 center, left, right, top, bottom;
  if (!projection_.ToCanvas(world.TransformPoint({0, 0, 0}), center) || !projection_.ToCanvas(world.TransformPoint({-hw, 0, 0}), left) ||
      !projection_.ToCanvas(world.TransformPoint({hw, 0, 0}), right) || !projection_.ToCanvas(world.TransformPoint({0, hh, 0}), top) ||
      !projection_.ToCanvas(world.TransformPoint({0, -hh, 0}), bottom))
    return p;
  auto length = [](Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); };
  // Only lengths are kept, so the result is always upright on the canvas. A bar 2 px high is
  // raised to 6 and still centred on its point, while its width may shrink freely.
  p.size = {length(right - left), std::max(length(top - bottom), kMinBarHeight)};
  p.topLeft = center - p.size * 0.5f;
  p.visible = true;
  return p;
}

// Appends the button's shadow, the image, the slider's back and the label in that order, each only
// if its component is live. Greying touches the image and the label; the slider's back only takes
// the alpha.
void UiItemBuilder::Before(const engine::GameObject& object, const engine::UiRect& rect, const engine::Mat4& world,
                           double now, ElementLook look, std::vector<gfx::UiItem>& out) {
  const bool greyed = look.greyed;
  const Placement at = Place(rect, world);
  if (!at.visible) return;
  const auto* image = object.GetComponent<engine::Image>();
  if (image && image->IsLive()) {
    Color color = image->color;
    Vec2 topLeft = at.topLeft, size = at.size;
    const auto* button = object.GetComponent<engine::Button>();
    const bool isButton = button && button->IsLive();
    if (greyed) color = Greyed(color);
    color = Faded(color, look.alpha);
    if (isButton && now < button->pressedUntil) {
      // Pressed: a little smaller and darker, sunk onto its shadow.
      color = Scaled(color, 0.82f);
      // Half the lost size is added back to the corner to keep the button centred before it sinks
      // 3 px: 200x50 becomes 192x48, moved by (4, 4).
      const Vec2 shrunk = size * 0.96f;
      topLeft = topLeft + (size - shrunk) * 0.5f + Vec2{0, 3};
      size = shrunk;
    }
    gfx::UiRect r{topLeft, size, color, image->fillAmount};
    switch (image->shape) {
      case engine::ImageShape::Rect:
        if (rect.worldSpace) r.cornerRadius = size.y * 0.5f;  // a fill inside a bar keeps its round ends
        break;
      // The radius is 30% of the shorter side up to 18 px: 12 for a side of 40, 18 for a side of
      // 100.
      case engine::ImageShape::RoundedRect: r.cornerRadius = std::min(18.0f, std::min(size.x, size.y) * 0.3f); break;
      case engine::ImageShape::Circle: r.cornerRadius = std::min(size.x, size.y) * 0.5f; break;
      case engine::ImageShape::Icon: r.texture = Icon(image->icon); break;
    }
    if (isButton && image->shape != engine::ImageShape::Icon && !rect.worldSpace) {
      // Uses the unshrunk place, so the shadow stays put while the button is pressed. Its opacity
      // follows the image's alpha and fades along with it.
      out.push_back(gfx::UiRect{at.topLeft + Vec2{0, 6}, at.size, Color::Rgb(10, 14, 30, 0.35f * color.a), 1, r.cornerRadius});
    }
    out.push_back(r);
  }
  const auto* slider = object.GetComponent<engine::Slider>();
  if (slider && slider->IsLive()) {
    const float border = rect.worldSpace ? 1.5f : 3.0f;
    // The back is larger than the element by the border on every side, so a rim still shows around
    // the full fill that After draws.
    out.push_back(gfx::UiRect{at.topLeft - Vec2{border, border}, at.size + Vec2{2 * border, 2 * border}, Faded(slider->backColor, look.alpha), 1,
                              at.size.y * 0.5f + border});
  }
  const auto* label = object.GetComponent<engine::Label>();
  if (label && label->IsLive() && !label->text.empty()) {
    // Text follows the height the element really got, the minimum for far bars included. A rect
    // without height would divide by zero, so its text keeps its own size.
    const float scale = rect.size.y > 0 ? at.size.y / rect.size.y : 1.0f;
    const float height = label->pixelHeight * scale;
    std::string shown = label->text;
    // A count-up entrance shows the number climbing to the label's own, which is already final.
    if (const auto* intro = object.GetComponent<engine::UiIntro>(); intro && intro->countUp && intro->IsLive()) {
      int64_t value = 0;
      // Eases out, fast at first and slow near the end: halfway through, 1 - 0.5 * 0.5 = 0.75, so
      // "200" shows 150. From p = 1 on, the label's text is shown untouched.
      if (const float p = intro->Progress(now); p < 1 && TrailingNumber(shown, value))
        shown = WithTrailingNumber(shown, static_cast<int64_t>(std::floor(static_cast<double>(value) * (1 - (1 - p) * (1 - p)))));
    }
    gfx::UiText text{std::move(shown), at.topLeft, height, Faded(greyed ? Greyed(label->color) : label->color, look.alpha),
                     ToGfx(label->align), at.size};
    // Tests the label's own colour, not the greyed one. Greying cuts luminance to 72%, so a label
    // at 0.6 would drop to 0.43 and lose its outline when disabled.
    if (Luminance(label->color) > 0.5f) {
      // Light text on a busy 3D scene: an outline and a drop shadow keep it readable.
      text.outline = std::max(1.5f, height * 0.07f);
      text.shadowOffset = {0, std::max(1.0f, height * 0.06f)};
      // The outline and shadow have colours of their own, and without this they would stand at
      // full strength around fading text.
      text.outlineColor = Faded(text.outlineColor, look.alpha);
      text.shadowColor = Faded(text.shadowColor, look.alpha);
    }
    out.push_back(std::move(text));
  }
}

// Repeats the placement used in Before, so both calls need the same rect, matrix and projection
// for the fill to sit inside its back. The value is clamped to 0..1 to keep the fill within the
// bar.
void UiItemBuilder::After(const engine::GameObject& object, const engine::UiRect& rect, const engine::Mat4& world,
                          ElementLook look, std::vector<gfx::UiItem>& out) {
  const auto* slider = object.GetComponent<engine::Slider>();
  if (!slider || !slider->IsLive()) return;
  const Placement at = Place(rect, world);
  if (!at.visible) return;
  out.push_back(gfx::UiRect{at.topLeft, at.size, Faded(slider->fillColor, look.alpha), engine::Clamp01(slider->value), at.size.y * 0.5f});
}

void UiItemBuilder::Banner(std::vector<gfx::UiItem>& out) {
  const Vec2 topLeft{0, gfx::kCanvasHeight - kBannerHeight};
  out.push_back(gfx::UiRect{topLeft, {gfx::kCanvasWidth, kBannerHeight}, Color::Rgb(246, 246, 250, 0.96f)});
  // The 56 px badge leaves 12 px above and below in the 80 px strip; the text starts at 84, 16 px
  // past the badge's right edge.
  out.push_back(gfx::UiRect{topLeft + Vec2{12, 12}, {56, 56}, Color::Rgb(255, 196, 60), 1, 10});
  out.push_back(gfx::UiText{"Ad", topLeft + Vec2{12, 12}, 26, Color::Rgb(60, 40, 10), gfx::TextAlign::Center, {56, 56}});
  out.push_back(gfx::UiText{"Your banner could be here", topLeft + Vec2{84, 0}, 26, Color::Rgb(60, 64, 80), gfx::TextAlign::Left,
                            {0, kBannerHeight}});
}

void UiItemBuilder::Notice(const std::string& text, std::vector<gfx::UiItem>& out) {
  const Vec2 topLeft{(gfx::kCanvasWidth - kNoticeWidth) * 0.5f, kNoticeTop};
  const Vec2 size{kNoticeWidth, kNoticeHeight};
  out.push_back(gfx::UiRect{topLeft, size, Color::Rgb(150, 28, 28, 0.92f), 1, kNoticeHeight * 0.5f});
  // The text gets the pill's own box, so it is centred in it; nothing here shortens or wraps a
  // text wider than the pill.
  gfx::UiText label{text, topLeft, kNoticeTextHeight, Color::Rgb(255, 255, 255), gfx::TextAlign::Center, size};
  label.outline = 1.5f;
  out.push_back(std::move(label));
}

}  // namespace Qor::App
