#pragma once
// CPU-side mesh: what the procedural builders produce and the renderer uploads.

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace qor::engine::gfx {

struct MeshVertex {
  Vec3 position{};  // metres, model space
  Vec3 normal{};    // unit length
  Color color{};    // multiplied with the draw's tint
  Vec2 uv{};        // 0..1 across a face
};

// Triangles wind counter-clockwise seen from the side their normal points to.
struct MeshData {
  std::vector<MeshVertex> vertices{};
  std::vector<uint32_t> indices{};  // three per triangle

  size_t TriangleCount() const { return indices.size() / 3; }
  void Clear() {
    vertices.clear();
    indices.clear();
  }
};

}  // namespace qor::engine::gfx
