/*
 * Paints the icons from simple shapes. Each shape method supplies a signed distance, negative
 * inside, and Fill() turns it into coverage per pixel and blends the colour over what is already
 * in the layer. Later calls therefore cover earlier ones, and the drawing helpers work from back
 * to front: dark outline, lighter fill, details. PaintIcon() picks the calls for a name on a fresh
 * painter, and Pixels() converts the finished float layer to bytes.
 */
#include "app/icon_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Qor::App {

namespace engine = qor::engine;
using engine::Color;
using engine::Vec2;

namespace {

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot2(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Projects p onto the line and clamps to the ends. For a = (0,0), b = (1,0), p = (2,0) the factor
// 2 becomes 1 and the distance is 1. The 1e-9 floor keeps a segment of zero length from dividing
// by zero; it then acts as the point a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(Dot2(pa, ba) / std::max(Dot2(ba, ba), 1e-9f), 0.0f, 1.0f);
  return Length(pa - ba * h);
}

}  // namespace

// The layer starts fully transparent. The cast comes first so that the whole product is computed
// as size_t. The size must not be negative.
IconPainter::IconPainter(int size)
    : size_(size), layer_(static_cast<size_t>(size) * size * 4, 0.0f) {}

// The distance function gets points in 0..1 of the icon's side and must answer in the same unit,
// negative inside. Being a template defined here, it can be used only from this source file.
template <class Distance>
void IconPainter::Fill(Distance distance, Color color) {
  const float unit = static_cast<float>(size_);
  for (int y = 0; y < size_; ++y) {
    for (int x = 0; x < size_; ++x) {
      // Pixels are sampled at their centres, hence the added half.
      const Vec2 p{(static_cast<float>(x) + 0.5f) / unit, (static_cast<float>(y) + 0.5f) / unit};
      // Distance in pixels; half a pixel either side of the edge is blended.
      const float coverage = std::clamp(0.5f - distance(p) * unit, 0.0f, 1.0f);
      if (coverage <= 0) continue;
      float* d = &layer_[(static_cast<size_t>(y) * size_ + x) * 4];
      const float a = color.a * coverage;
      const float outA = a + d[3] * (1 - a);
      // A fully transparent colour on an empty pixel would otherwise divide 0 by 0 below.
      if (outA <= 0) continue;
      // The layer holds colours not multiplied by alpha, so the blended sum is divided by the new
      // alpha. White at half coverage on an empty pixel gives 0.5 / 0.5 = 1 with alpha 0.5: the
      // edge stays white and does not darken.
      d[0] = (color.r * a + d[0] * d[3] * (1 - a)) / outA;
      d[1] = (color.g * a + d[1] * d[3] * (1 - a)) / outA;
      d[2] = (color.b * a + d[2] * d[3] * (1 - a)) / outA;
      d[3] = outA;
    }
  }
}

std::vector<uint8_t> IconPainter::Pixels() const {
  std::vector<uint8_t> rgba(layer_.size());
  // Clamping first keeps rounding errors out of the byte conversion. 0.5 becomes 127.5 and is
  // rounded to 128.
  for (size_t i = 0; i < layer_.size(); ++i) rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(layer_[i], 0.0f, 1.0f) * 255));
  return rgba;
}

void IconPainter::Circle(Vec2 c, float r, Color color) {
  Fill([=](Vec2 p) { return Length(p - c) - r; }, color);
}

// r is the middle of the band: r 0.31 with width 0.05 covers 0.285 to 0.335 from the centre.
void IconPainter::Ring(Vec2 c, float r, float width, Color color) {
  Fill([=](Vec2 p) { return std::fabs(Length(p - c) - r) - width / 2; }, color);
}

void IconPainter::Capsule(Vec2 a, Vec2 b, float r, Color color) {
  Fill([=](Vec2 p) { return SegmentDistance(p, a, b) - r; }, color);
}

void IconPainter::Triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
  Fill([=](Vec2 p) {
    const float edge = std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c), SegmentDistance(p, c, a)});
    const float s1 = Cross2(b - a, p - a), s2 = Cross2(c - b, p - b), s3 = Cross2(a - c, p - c);
    // The three cross products share a sign inside the triangle. Both signs are accepted, so the
    // corners may be given in either direction.
    const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -edge : edge;
  }, color);
}

void IconPainter::Polygon(std::span<const Vec2> corners, Color color) {
  const std::vector<Vec2> points(corners.begin(), corners.end());
  Fill([points](Vec2 p) {
    float edge = 1e9f;
    // Flipped at each crossing found below. The test on y comes first there, so a horizontal edge,
    // whose y difference is 0, never reaches the division.
    bool inside = false;
    // j trails i by one and starts at the last corner, which includes the closing edge. With no
    // corners the loop does not run, the distance stays huge and nothing is painted.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const Vec2 a = points[i], b = points[j];
      edge = std::min(edge, SegmentDistance(p, a, b));
      // Even-odd rule: count the edges a ray to the right crosses.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? -edge : edge;
  }, color);
}

// `half` includes the rounding. For half (0.42, 0.3) and radius 0.1, a point 0.42 to the right of
// the centre has q = (0.1, -0.2), giving 0.1 + 0 - 0.1 = 0, exactly on the edge. The radius should
// not exceed the smaller half.
void IconPainter::Box(Vec2 c, Vec2 half, float radius, Color color) {
  Fill([=](Vec2 p) {
    const Vec2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  }, color);
}

// Needs a0 <= a1 and a0 no lower than -pi, because angles are only ever raised to reach the range.
void IconPainter::Arc(Vec2 c, float r, float width, float a0, float a1, Color color) {
  const Vec2 e0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
  const Vec2 e1{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
  Fill([=](Vec2 p) {
    // atan2 gives -pi to pi. For the bow's arc, 0.55 pi to 1.45 pi, a point at -0.9 pi is lifted
    // to 1.1 pi and so lies within the arc.
    float angle = std::atan2(p.y - c.y, p.x - c.x);
    while (angle < a0) angle += 2 * engine::kPi;
    if (angle <= a1) return std::fabs(Length(p - c) - r) - width / 2;
    // Past either end the distance to the nearer end point counts, which gives the arc round caps.
    return std::min(Length(p - e0), Length(p - e1)) - width / 2;
  }, color);
}

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kShade{0.78f, 0.8f, 0.86f, 1};  // tinted with the rest, reads as the darker side
const Color kOutline = Color::Rgb(40, 36, 52);

// Each part is drawn wide in the outline colour and then narrower on top; the blade's 0.075 under
// 0.05 leaves a rim of 0.025. Coordinates are relative to `at` and scaled by s.
void Sword(IconPainter& p, float s, Vec2 at) {
  auto P = [&](float x, float y) { return Vec2{at.x + x * s, at.y + y * s}; };
  p.Capsule(P(-0.30f, 0.30f), P(0.28f, -0.28f), 0.075f * s, kOutline);
  p.Capsule(P(-0.30f, 0.30f), P(0.28f, -0.28f), 0.05f * s, kWhite);
  p.Capsule(P(-0.30f, 0.30f), P(0.26f, -0.26f), 0.018f * s, kShade);
  p.Capsule(P(-0.30f, 0.08f), P(-0.08f, 0.30f), 0.05f * s, kOutline);
  p.Capsule(P(-0.30f, 0.08f), P(-0.08f, 0.30f), 0.03f * s, kShade);
  p.Capsule(P(-0.27f, 0.27f), P(-0.40f, 0.40f), 0.05f * s, kOutline);
  p.Circle(P(-0.42f, 0.42f), 0.06f * s, kOutline);
  p.Circle(P(-0.42f, 0.42f), 0.04f * s, kWhite);
}

void BowShape(IconPainter& p, float s, Vec2 at) {
  auto P = [&](float x, float y) { return Vec2{at.x + x * s, at.y + y * s}; };
  const float pi = engine::kPi;
  p.Arc(P(0.1f, 0), 0.40f * s, 0.1f * s, pi * 0.55f, pi * 1.45f, kOutline);
  p.Arc(P(0.1f, 0), 0.40f * s, 0.06f * s, pi * 0.55f, pi * 1.45f, kWhite);
  // The upper end of the arc, at angle 1.45 pi, where the sine is negative and y grows downwards.
  // The other end, 0.55 pi, is its mirror image, so the string runs between the two. A change to
  // the arc's angles has to be repeated here.
  const Vec2 top{at.x + (0.1f + 0.40f * std::cos(pi * 1.45f)) * s, at.y + 0.40f * std::sin(pi * 1.45f) * s};
  const Vec2 bottom{top.x, at.y - (top.y - at.y)};
  p.Capsule(top, bottom, 0.012f * s, kShade);
  p.Capsule(P(-0.36f, 0), P(0.36f, 0), 0.04f * s, kOutline);
  p.Capsule(P(-0.36f, 0), P(0.30f, 0), 0.022f * s, kWhite);
  p.Triangle(P(0.46f, 0), P(0.30f, -0.09f), P(0.30f, 0.09f), kWhite);
}

// A five-pointed star as five triangles around a pentagon, points reaching `radius`.
void StarShape(IconPainter& p, float radius, Color color) {
  // Set a little low because the star reaches less far down than up: at radius 0.47 its tip is at
  // 0.06 and its lower points at about 0.91.
  const Vec2 c{0.5f, 0.53f};
  const float inner = radius * 0.45f;
  auto at = [&](float r, int k) {
    const float a = -engine::kPi / 2 + static_cast<float>(k) * engine::kPi / 5;
    return Vec2{c.x + r * std::cos(a), c.y + r * std::sin(a)};
  };
  std::vector<Vec2> corners;
  // Ten corners in steps of 36 degrees, starting straight up; even ones lie on the outer radius,
  // odd ones on the inner.
  for (int k = 0; k < 10; ++k) corners.push_back(at(k % 2 == 0 ? radius : inner, k));
  p.Polygon(corners, color);
}

void UpArrow(IconPainter& p) {
  const Color green = Color::Rgb(90, 220, 110);
  p.Circle({0.78f, 0.24f}, 0.2f, kOutline);
  p.Triangle({0.78f, 0.09f}, {0.65f, 0.26f}, {0.91f, 0.26f}, green);
  p.Box({0.78f, 0.3f}, {0.045f, 0.08f}, 0.01f, green);
}

// A loudspeaker, cone to the right, on the left of the icon.
void Speaker(IconPainter& p) {
  p.Box({0.26f, 0.5f}, {0.1f, 0.12f}, 0.02f, kWhite);
  p.Polygon(std::vector<Vec2>{{0.3f, 0.38f}, {0.52f, 0.18f}, {0.52f, 0.82f}, {0.3f, 0.62f}}, kWhite);
}

// An arc of sound waves right of the speaker, drawn as a few short strokes.
void Wave(IconPainter& p, float radius) {
  constexpr int kStrokes = 4;
  constexpr float kSpan = 0.9f;  // radians either side of the horizontal
  Vec2 last{};
  for (int i = 0; i <= kStrokes; ++i) {
    // Runs from -0.9 to 0.9 in steps of 0.45. The first of the five points only sets `last`; the
    // other four each end a stroke, and the round caps close the joints.
    const float angle = -kSpan + 2 * kSpan * static_cast<float>(i) / kStrokes;
    const Vec2 point{0.5f + radius * std::cos(angle), 0.5f + radius * std::sin(angle)};
    if (i > 0) p.Capsule(last, point, 0.035f, kWhite);
    last = point;
  }
}

}  // namespace

std::vector<uint8_t> PaintIcon(std::string_view name, int size) {
  IconPainter p(size);
  if (name == "coin") {
    p.Circle({0.5f, 0.5f}, 0.47f, Color::Rgb(176, 112, 20));
    // The face sits 0.02 higher than the rim's disc, so the rim shows 0.06 below and 0.02 above,
    // like a thick edge.
    p.Circle({0.5f, 0.48f}, 0.43f, Color::Rgb(255, 206, 60));
    p.Ring({0.5f, 0.48f}, 0.31f, 0.05f, Color::Rgb(222, 150, 30));
    p.Box({0.5f, 0.48f}, {0.06f, 0.17f}, 0.04f, Color::Rgb(222, 150, 30));
    p.Circle({0.36f, 0.3f}, 0.06f, Color::Rgb(255, 246, 200));
  } else if (name == "sword" || name == "sword-up") {
    Sword(p, 1.0f, {0.5f, 0.5f});
    // The badge comes after the weapon because it must cover it in the upper right corner.
    if (name == "sword-up") UpArrow(p);
  } else if (name == "bow" || name == "bow-up") {
    BowShape(p, 1.0f, {0.48f, 0.5f});
    if (name == "bow-up") UpArrow(p);
  } else if (name == "star") {
    StarShape(p, 0.47f, kOutline);
    StarShape(p, 0.40f, Color::Rgb(255, 206, 60));
    StarShape(p, 0.22f, Color::Rgb(255, 232, 130));
  } else if (name == "video") {
    p.Box({0.5f, 0.5f}, {0.42f, 0.3f}, 0.1f, kOutline);
    p.Box({0.5f, 0.5f}, {0.37f, 0.25f}, 0.07f, kWhite);
    p.Triangle({0.42f, 0.36f}, {0.42f, 0.64f}, {0.64f, 0.5f}, kOutline);
  } else if (name == "sound") {
    Speaker(p);
    Wave(p, 0.18f);
    Wave(p, 0.32f);
  } else if (name == "muted") {
    Speaker(p);
    const Color red = Color::Rgb(240, 80, 70);
    p.Capsule({0.64f, 0.36f}, {0.9f, 0.64f}, 0.05f, red);
    p.Capsule({0.64f, 0.64f}, {0.9f, 0.36f}, 0.05f, red);
  } else if (name == "hand") {
    const Color skin = Color::Rgb(255, 236, 214);
    // A pointing hand, finger up: outline first, then the fill inside it.
    p.Capsule({0.42f, 0.12f}, {0.42f, 0.5f}, 0.11f, kOutline);
    p.Box({0.55f, 0.68f}, {0.25f, 0.22f}, 0.12f, kOutline);
    p.Capsule({0.42f, 0.12f}, {0.42f, 0.5f}, 0.075f, skin);
    p.Box({0.55f, 0.68f}, {0.21f, 0.18f}, 0.1f, skin);
    for (float x : {0.54f, 0.66f}) p.Capsule({x, 0.52f}, {x, 0.6f}, 0.012f, Color::Rgb(200, 170, 150));
  } else {
    p.Circle({0.5f, 0.5f}, 0.45f, kWhite);
  }
  return p.Pixels();
}

}  // namespace Qor::App
