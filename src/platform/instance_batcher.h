#pragma once
// Groups a frame's mesh draws into instanced batches: draws sharing a mesh and a texture become
// one draw call. Plain CPU work, so the grouping is testable without GL and the null renderer
// counts the same draw calls as the real one.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/render_frame.h"

namespace qor::engine::gfx {

// Per-instance data exactly as the instance buffer holds it.
struct InstanceAttributes {
  float model[16];  // column-major
  float tint[4];
  float flash;      // 0..1
};
static_assert(sizeof(InstanceAttributes) == 21 * sizeof(float));

struct InstanceBatch {
  MeshHandle mesh{};
  TextureHandle texture{};
  bool blended = false;  // drawn after the opaque batches and the shadows
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
};

class InstanceBatcher {
 public:
  // Opaque batches come first, then blended ones; within a batch instances keep frame order.
  // Draws without a mesh or with a fully transparent tint are left out.
  void Build(std::span<const MeshDraw> draws);

  const std::vector<InstanceBatch>& Batches() const { return _batches; }
  const std::vector<InstanceAttributes>& Instances() const { return _instances; }

 private:
  std::vector<uint32_t> _order;  // indices into the draws, sorted into batches
  std::vector<InstanceBatch> _batches;
  std::vector<InstanceAttributes> _instances;
};

}  // namespace qor::engine::gfx
