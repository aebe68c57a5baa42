/*
 * Turns UI items into shared vertex and index lists, cut into batches that are each an index range
 * with one texture. Rects and glyphs are described by two opposite corners, which AddQuad()
 * completes to four and adds to the current batch. Items are handled in the order given, and that
 * order must survive batching because later ones draw over earlier ones.
 */
#include "platform/ui_batcher.h"

#include <algorithm>

namespace qor::engine::gfx {
namespace {

// Beyond this the outline would reach the edge of the baked field and show its box.
constexpr float kMaxOutlineField = 0.42f;

}  // namespace

// Starts from empty lists each time, so the result holds just these items. Text is skipped when
// there is no font.
void UiBatcher::Build(std::span<const UiItem> items, const Font* font) {
  _vertices.clear();
  _indices.clear();
  _batches.clear();
  for (const UiItem& item : items) {
    if (const auto* rect = std::get_if<UiRect>(&item)) {
      AddRect(*rect);
    } else if (const auto* text = std::get_if<UiText>(&item); text != nullptr && font != nullptr) {
      AddText(*text, *font);
    }
  }
}

void UiBatcher::AddQuad(const UiVertex& topLeft, const UiVertex& bottomRight, TextureHandle texture,
                        bool usesTexture) {
  // Glyphs fit in any batch; a rect needs the batch's texture to be its own.
  if (_batches.empty() || (usesTexture && _batches.back().texture != texture)) {
    // The new range starts at the current end of the indices and grows by 6 a quad. Rect A, one
    // glyph, rect A, rect B make two batches, of 18 and 6 indices.
    _batches.push_back({usesTexture ? texture : TextureHandle{},
                        static_cast<uint32_t>(_indices.size()), 0});
  }
  const auto first = static_cast<uint32_t>(_vertices.size());
  // Colours and params of these two corners are copied from topLeft, so both given corners must
  // agree on them.
  UiVertex topRight = topLeft, bottomLeft = topLeft;
  topRight.position = {bottomRight.position.x, topLeft.position.y};
  topRight.uv = {bottomRight.uv.x, topLeft.uv.y};
  topRight.shape[0] = bottomRight.shape[0];
  bottomLeft.position = {topLeft.position.x, bottomRight.position.y};
  bottomLeft.uv = {topLeft.uv.x, bottomRight.uv.y};
  bottomLeft.shape[1] = bottomRight.shape[1];
  _vertices.insert(_vertices.end(), {topLeft, topRight, bottomRight, bottomLeft});
  // Two triangles share the diagonal from top left to bottom right: with first = 4 they are 4, 5,
  // 6 and 4, 6, 7.
  _indices.insert(_indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  _batches.back().indexCount += 6;
}

void UiBatcher::AddRect(const UiRect& rect) {
  // Fill cuts the rect from the right. Width 200 at fill 0.25 gives 50, with uv.x ending at 0.25
  // so the texture is cropped, not squeezed, and the radius held to at most 25.
  const float width = rect.size.x * Clamp01(rect.fill);
  const float height = rect.size.y;
  if (width <= 0 || height <= 0 || rect.color.a <= 0) return;
  const float halfW = width * 0.5f, halfH = height * 0.5f;
  const float radius = std::clamp(rect.cornerRadius, 0.0f, std::min(halfW, halfH));
  UiVertex a{};
  a.position = rect.position;
  a.uv = {0, 0};
  a.color = rect.color;
  // The first two shape values run from minus to plus half size across the quad, giving the offset
  // from its centre; the last two hold the half size at every corner.
  a.shape[0] = -halfW;
  a.shape[1] = -halfH;
  a.shape[2] = halfW;
  a.shape[3] = halfH;
  a.params[0] = radius;
  UiVertex b = a;
  b.position = rect.position + Vec2{width, height};
  b.uv = {Clamp01(rect.fill), 1};
  b.shape[0] = halfW;
  b.shape[1] = halfH;
  AddQuad(a, b, rect.texture, true);
}

void UiBatcher::AddText(const UiText& text, const Font& font) {
  if (text.text.empty() || text.pixelHeight <= 0) return;
  Vec2 origin = text.position;
  // Without a box, position itself is the origin. In a 300x100 box, centred text measuring 28 high
  // moves by 150 and 36.
  if (text.boxSize.x > 0 || text.boxSize.y > 0) {
    const Vec2 size = font.MeasureText(text.text, text.pixelHeight);
    const float alignShare = text.align == TextAlign::Left     ? 0.0f
                             : text.align == TextAlign::Center ? 0.5f
                                                                : 1.0f;
    origin.x += text.boxSize.x * alignShare;
    origin.y += (text.boxSize.y - size.y) * 0.5f;
  }
  _glyphs.clear();
  font.Layout(text.text, text.pixelHeight, origin, text.align, _glyphs);
  // Outline width from canvas px to distance-field units at this text size.
  const float atlasPxPerCanvasPx = Font::kAtlasPixelHeight / text.pixelHeight;
  // The same canvas outline takes more of the field on smaller text: at half the atlas height, 2
  // canvas pixels become 4 atlas pixels. The cap therefore bites there first.
  const float outlineField =
      std::min(kMaxOutlineField, std::max(0.0f, text.outline) * atlasPxPerCanvasPx * Font::kFieldStep / 255.0f);
  // The shadow goes in first so the text covers it, and uses one colour for fill and outline to
  // give a solid silhouette.
  if (text.shadowOffset.x != 0 || text.shadowOffset.y != 0) {
    AddGlyphs(text.shadowOffset, text.shadowColor, text.shadowColor, outlineField);
  }
  AddGlyphs({}, text.color, text.outlineColor, outlineField);
}

void UiBatcher::AddGlyphs(Vec2 offset, Color fill, Color outline, float outlineField) {
  for (const GlyphQuad& g : _glyphs) {
    UiVertex a{};
    a.position = g.min + offset;
    a.uv = g.uvMin;
    a.color = fill;
    a.params[1] = kGlyphKind;
    a.params[2] = outlineField;
    a.outlineColor = outline;
    UiVertex b = a;
    b.position = g.max + offset;
    b.uv = g.uvMax;
    AddQuad(a, b, {}, false);
  }
}

}  // namespace qor::engine::gfx
