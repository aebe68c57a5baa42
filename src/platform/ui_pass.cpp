/*
 * Uploads a batcher's vertices and indices and draws them as alpha-blended triangles, one draw
 * call per non-empty batch. Init has to succeed before Draw, because it builds the program and
 * records in the vertex array the layout and index buffer that Draw relies on. SetFont fills the
 * atlas texture that Draw binds beside each batch's own. The pass owns its GL objects, so the
 * context must still be current when it is destroyed.
 */
#include "platform/ui_pass.h"

#include <GLES3/gl3.h>

#include <cstddef>

#include "platform/gl_vertex_offset.h"
#include "platform/shader_sources.h"

namespace qor::engine::gfx {
namespace {

// Records into the bound vertex array, reading from the buffer then bound to GL_ARRAY_BUFFER, so
// both must be bound before the call.
void SetUiLayout() {
  constexpr auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  struct Slot {
    unsigned location;
    int size;
    size_t offset;
  };
  const Slot slots[] = {
      {shaders::kUiPosition, 2, offsetof(UiVertex, position)},
      {shaders::kUiUv, 2, offsetof(UiVertex, uv)},
      {shaders::kUiColor, 4, offsetof(UiVertex, color)},
      {shaders::kUiShape, 4, offsetof(UiVertex, shape)},
      {shaders::kUiParams, 4, offsetof(UiVertex, params)},
      {shaders::kUiOutline, 4, offsetof(UiVertex, outlineColor)},
  };
  for (const Slot& s : slots) {
    glEnableVertexAttribArray(s.location);
    glVertexAttribPointer(s.location, s.size, GL_FLOAT, GL_FALSE, stride, At(s.offset));
  }
}

}  // namespace

UiPass::~UiPass() {
  if (_vertexArray != 0) glDeleteVertexArrays(1, &_vertexArray);
  if (_vertexBuffer != 0) glDeleteBuffers(1, &_vertexBuffer);
  if (_indexBuffer != 0) glDeleteBuffers(1, &_indexBuffer);
  if (_fontTexture != 0) glDeleteTextures(1, &_fontTexture);
}

bool UiPass::Init(std::string& error) {
  if (!_program.Build("ui", shaders::kUiVertex, shaders::kUiFragment, error)) return false;
  _canvasSize = _program.Uniform("u_canvasSize");
  _pixelScale = _program.Uniform("u_pixelScale");
  _image = _program.Uniform("u_image");
  _font = _program.Uniform("u_font");
  glGenVertexArrays(1, &_vertexArray);
  glBindVertexArray(_vertexArray);
  glGenBuffers(1, &_vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
  glGenBuffers(1, &_indexBuffer);
  // The vertex array remembers this binding, unlike the GL_ARRAY_BUFFER one, so Draw never names
  // the index buffer again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
  SetUiLayout();
  glBindVertexArray(0);
  if (glGetError() != GL_NO_ERROR) {
    error = "UI pass setup raised a GL error";
    return false;
  }
  return true;
}

void UiPass::SetFont(const Font& font) {
  const std::vector<uint8_t> field = font.BakeAtlas();
  // A later font replaces the pixels under the same texture id.
  if (_fontTexture == 0) glGenTextures(1, &_fontTexture);
  glBindTexture(GL_TEXTURE_2D, _fontTexture);
  // Rows are one byte per texel and tightly packed. With the default alignment of 4, a 510-wide
  // atlas would be read as 512-byte rows and come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, field.data());
  // Mipmaps keep small text from shimmering; averaging a distance field stays a fair field.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void UiPass::Draw(const UiBatcher& batcher, const GpuResources& resources, const CanvasViewport& viewport) {
  if (batcher.Batches().empty()) return;
  const auto& vertices = batcher.Vertices();
  const auto& indices = batcher.Indices();
  glBindVertexArray(_vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)),
               vertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STREAM_DRAW);

  // Batch order alone decides what covers what. These states stay set on return.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses GL_ONE so that coverage adds up: 0.5 over an opaque 1 gives 0.5 + 0.5 = 1, where
  // GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  _program.Use();
  glUniform2f(_canvasSize, kCanvasWidth, kCanvasHeight);
  glUniform1f(_pixelScale, viewport.scale);
  glUniform1i(_image, 0);
  glUniform1i(_font, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, _fontTexture);
  // Unit 0 is made active last, so the loop swaps rect textures without disturbing the font on
  // unit 1.
  glActiveTexture(GL_TEXTURE0);
  for (const UiBatch& batch : batcher.Batches()) {
    if (batch.indexCount == 0) continue;
    glBindTexture(GL_TEXTURE_2D, resources.TextureId(batch.texture));
    // GL wants a byte offset into the index buffer: firstIndex 6 starts at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                   At(batch.firstIndex * sizeof(uint32_t)));
  }
  glBindVertexArray(0);
}

}  // namespace qor::engine::gfx
