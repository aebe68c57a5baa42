#pragma once
// What a frame costs in draw calls and triangles, counted from the batches without GL, so the
// null renderer reports what the real one would.

#include "platform/gpu_resources.h"
#include "platform/instance_batcher.h"
#include "platform/render_frame.h"
#include "platform/ui_batcher.h"

namespace qor::engine::gfx {

bool ShadowDrawn(const BlobShadow& shadow, const Lighting& lighting);

RenderStats CountFrame(const RenderFrame& frame, const InstanceBatcher& meshes, const UiBatcher& ui,
                       const GpuResources& resources);

}  // namespace qor::engine::gfx
