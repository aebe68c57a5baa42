/*
 * Adds up a frame's cost, starting from the sky and then walking the mesh batches, the shadows and
 * the UI batches.
 */
#include "platform/frame_stats.h"

#include <algorithm>

namespace qor::engine::gfx {

bool ShadowDrawn(const BlobShadow& shadow, const Lighting& lighting) {
  return shadow.radius > 0 && lighting.shadow.a > 0;
}

RenderStats CountFrame(const RenderFrame& frame, const InstanceBatcher& meshes, const UiBatcher& ui,
                       const GpuResources& resources) {
  RenderStats stats;
  stats.drawCalls = 1;  // the sky
  stats.triangles = 1;
  for (const InstanceBatch& batch : meshes.Batches()) {
    const GpuMesh* mesh = resources.FindMesh(batch.mesh);
    // A batch whose mesh is not found adds nothing.
    if (mesh == nullptr) continue;
    ++stats.drawCalls;
    ++stats.meshBatches;
    stats.meshInstances += static_cast<int>(batch.instanceCount);
    // Widened before multiplying: 36 indices and 1000 instances make 12000 triangles.
    stats.triangles += static_cast<int64_t>(mesh->indexCount / 3) * batch.instanceCount;
  }
  const auto shadows = std::count_if(frame.shadows.begin(), frame.shadows.end(),
                                     [&](const BlobShadow& s) { return ShadowDrawn(s, frame.lighting); });
  // All drawn shadows share one call, two triangles each.
  if (shadows > 0) {
    ++stats.drawCalls;
    stats.triangles += 2 * shadows;
  }
  for (const UiBatch& batch : ui.Batches()) {
    if (batch.indexCount == 0) continue;
    ++stats.drawCalls;
    stats.triangles += batch.indexCount / 3;
    // A quad is two triangles, so six indices.
    stats.uiQuads += static_cast<int>(batch.indexCount / 6);
  }
  return stats;
}

}  // namespace qor::engine::gfx
