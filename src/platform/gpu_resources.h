#pragma once
// Meshes and textures living on the GPU, addressed by handles. Without a GPU (the null renderer)
// the same table keeps only what statistics need, so handles behave the same everywhere.

#include <cstdint>

#include "platform/handle_pool.h"
#include "platform/mesh_data.h"
#include "platform/render_types.h"

namespace qor::engine::gfx {

struct GpuMesh {
  unsigned vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
  uint32_t indexCount = 0;
};

struct GpuTexture {
  unsigned id = 0;
  int width = 0, height = 0;
};

class GpuResources {
 public:
  explicit GpuResources(bool hasGpu);
  // Frees every GL object: the context must still be current.
  ~GpuResources();
  GpuResources(const GpuResources&) = delete;
  GpuResources& operator=(const GpuResources&) = delete;

  // None when the mesh has no triangles or an index points past the vertices.
  MeshHandle AddMesh(const MeshData& mesh);
  bool RemoveMesh(MeshHandle handle);
  const GpuMesh* FindMesh(MeshHandle handle) const;

  // None when the size is not positive or the pixels are not width x height x 4 bytes.
  TextureHandle AddTexture(int width, int height, const uint8_t* rgba, size_t byteCount,
                           TextureOptions options);
  bool RemoveTexture(TextureHandle handle);
  bool HasTexture(TextureHandle handle) const;
  // The GL texture to sample: plain white for none or a stale handle.
  unsigned TextureId(TextureHandle handle) const;

  size_t MeshCount() const { return _meshes.Count(); }
  size_t TextureCount() const { return _textures.Count(); }

 private:
  bool _hasGpu;
  unsigned _white = 0;
  HandlePool<GpuMesh> _meshes;
  HandlePool<GpuTexture> _textures;
};

}  // namespace qor::engine::gfx
