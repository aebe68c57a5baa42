/*
 * Uploads meshes and textures to GL and hands out index-plus-generation handles for them. AddMesh
 * and AddTexture check their input, create the GL objects and store the ids in a HandlePool; the
 * Remove methods take the entry out of the pool first and then delete what it held, so a stale
 * handle deletes nothing. The checks and pools work the same without a GPU, where the stored ids
 * stay 0. With one, the constructor already needs a current context.
 */
#include "platform/gpu_resources.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/shader_sources.h"

namespace qor::engine::gfx {
namespace {

// What the vertex buffer holds: colours packed to bytes, the rest as floats (36 bytes).
struct PackedVertex {
  float position[3];
  float normal[3];
  uint8_t color[4];
  float uv[2];
};
// The fields start at bytes 0, 12, 24 and 28, and the 36 is the stride SetVertexLayout gives GL.
static_assert(sizeof(PackedVertex) == 36);

// Rounds to nearest: 0.5 gives 127.5 and so 128, which the normalized attribute turns back into
// about 0.502.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

void SetVertexLayout() {
  // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the call, so the mesh's
  // vertex array and vertex buffer must both be bound before this runs.
  const auto stride = static_cast<GLsizei>(sizeof(PackedVertex));
  auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(shaders::kPosition);
  glVertexAttribPointer(shaders::kPosition, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(PackedVertex, position)));
  glEnableVertexAttribArray(shaders::kNormal);
  glVertexAttribPointer(shaders::kNormal, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(PackedVertex, normal)));
  glEnableVertexAttribArray(shaders::kColor);
  glVertexAttribPointer(shaders::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(PackedVertex, color)));
  glEnableVertexAttribArray(shaders::kUv);
  glVertexAttribPointer(shaders::kUv, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(PackedVertex, uv)));
  // Instance slots: enabled here, pointed at the frame's instance buffer per batch.
  for (unsigned slot = shaders::kModel; slot <= shaders::kFlash; ++slot) {
    glEnableVertexAttribArray(slot);
    glVertexAttribDivisor(slot, 1);
  }
}

// Leaves the new texture bound to GL_TEXTURE_2D on the active unit, so a caller that relies on an
// earlier binding must bind again.
GLuint MakeTexture(int width, int height, const void* pixels, TextureOptions options) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (options.smooth) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    // GL's default minifying filter expects mipmaps; with only level 0 uploaded the texture would
    // be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return id;
}

}  // namespace

GpuResources::GpuResources(bool hasGpu) : _hasGpu(hasGpu) {
  if (_hasGpu) {
    const uint8_t white[4] = {255, 255, 255, 255};
    _white = MakeTexture(1, 1, white, {false, true});
  }
}

GpuResources::~GpuResources() {
  if (!_hasGpu) return;
  _meshes.ForEach([](GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vertexArray);
    glDeleteBuffers(1, &m.vertexBuffer);
    glDeleteBuffers(1, &m.indexBuffer);
  });
  _textures.ForEach([](GpuTexture& t) { glDeleteTextures(1, &t.id); });
  glDeleteTextures(1, &_white);
}

MeshHandle GpuResources::AddMesh(const MeshData& mesh) {
  if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) return {};
  const size_t vertexCount = mesh.vertices.size();
  // An index past the end would make a draw read outside the vertex buffer: with 4 vertices, index
  // 4 is refused. With no vertices the first index already fails.
  if (std::any_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32_t i) { return i >= vertexCount; })) {
    return {};
  }
  GpuMesh gpu;
  gpu.indexCount = static_cast<uint32_t>(mesh.indices.size());
  if (_hasGpu) {
    std::vector<PackedVertex> packed(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
      const MeshVertex& v = mesh.vertices[i];
      packed[i] = {{v.position.x, v.position.y, v.position.z},
                   {v.normal.x, v.normal.y, v.normal.z},
                   {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a)},
                   {v.uv.x, v.uv.y}};
    }
    glGenVertexArrays(1, &gpu.vertexArray);
    glBindVertexArray(gpu.vertexArray);
    glGenBuffers(1, &gpu.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)),
                 packed.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.indexBuffer);
    // The vertex array remembers its index buffer, so this bind must happen while it is bound;
    // unbinding the array below keeps later index-buffer binds from changing this mesh.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    SetVertexLayout();
    glBindVertexArray(0);
  }
  const auto key = _meshes.Add(gpu);
  return {key.index, key.generation};
}

bool GpuResources::RemoveMesh(MeshHandle handle) {
  GpuMesh removed;
  if (!_meshes.Remove(handle.index, handle.generation, removed)) return false;
  if (_hasGpu) {
    glDeleteVertexArrays(1, &removed.vertexArray);
    glDeleteBuffers(1, &removed.vertexBuffer);
    glDeleteBuffers(1, &removed.indexBuffer);
  }
  return true;
}

const GpuMesh* GpuResources::FindMesh(MeshHandle handle) const {
  // The pointer leads into the pool's vector, so a later AddMesh may move the entry and leave it
  // dangling; use it before changing the pool.
  return _meshes.Find(handle.index, handle.generation);
}

TextureHandle GpuResources::AddTexture(int width, int height, const uint8_t* rgba, size_t byteCount,
                                       TextureOptions options) {
  // The sizes are widened before multiplying, since 50000 x 50000 alone overflows a 32-bit int.
  if (width <= 0 || height <= 0 || rgba == nullptr ||
      byteCount != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return {};
  }
  GpuTexture texture{0, width, height};
  if (_hasGpu) texture.id = MakeTexture(width, height, rgba, options);
  const auto key = _textures.Add(texture);
  return {key.index, key.generation};
}

bool GpuResources::RemoveTexture(TextureHandle handle) {
  GpuTexture removed;
  if (!_textures.Remove(handle.index, handle.generation, removed)) return false;
  if (_hasGpu) glDeleteTextures(1, &removed.id);
  return true;
}

bool GpuResources::HasTexture(TextureHandle handle) const {
  return _textures.Find(handle.index, handle.generation) != nullptr;
}

unsigned GpuResources::TextureId(TextureHandle handle) const {
  const GpuTexture* t = _textures.Find(handle.index, handle.generation);
  // Without a GPU both a live texture's id and _white are 0, so the answer is 0 either way.
  return t != nullptr ? t->id : _white;
}

}  // namespace qor::engine::gfx
