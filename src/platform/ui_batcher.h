#pragma once
// Turns the frame's UI items into one vertex list of quads in canvas px, keeping their order.
// Rounded rects and distance-field glyphs share a vertex format and a shader, so a whole UI is one
// draw call unless rect textures change along the way.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/font.h"
#include "platform/render_frame.h"

namespace qor::engine::gfx {

struct UiVertex {
  Vec2 position{};   // canvas px
  Vec2 uv{};         // rect texture or font atlas
  Color color{};
  float shape[4];  // rect: px from the rect's centre (xy), half size (zw)
  float params[4];  // corner radius px, kind (0 rect, 1 glyph), outline in field units, unused
  Color outlineColor{};
};
static_assert(sizeof(UiVertex) == 20 * sizeof(float));

struct UiBatch {
  TextureHandle texture{};  // rect texture for the batch; glyphs always read the font atlas
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

class UiBatcher {
 public:
  // `font` may be null: texts are then left out.
  void Build(std::span<const UiItem> items, const Font* font);

  const std::vector<UiVertex>& Vertices() const { return _vertices; }
  const std::vector<uint32_t>& Indices() const { return _indices; }
  const std::vector<UiBatch>& Batches() const { return _batches; }

  static constexpr float kGlyphKind = 1;

 private:
  void AddRect(const UiRect& rect);
  void AddText(const UiText& text, const Font& font);
  void AddGlyphs(Vec2 offset, Color fill, Color outline, float outlineField);
  void AddQuad(const UiVertex& topLeft, const UiVertex& bottomRight, TextureHandle texture,
               bool usesTexture);

  std::vector<GlyphQuad> _glyphs;
  std::vector<UiVertex> _vertices;
  std::vector<uint32_t> _indices;
  std::vector<UiBatch> _batches;
};

}  // namespace qor::engine::gfx
