#pragma once
// The 3D part of a frame: sky gradient, opaque mesh batches, blob shadows, blended batches.

#include <string>
#include <vector>

#include "platform/gl_program.h"
#include "platform/gpu_resources.h"
#include "platform/instance_batcher.h"
#include "platform/render_frame.h"

namespace qor::engine::gfx {

class ScenePass {
 public:
  ScenePass() = default;
  ~ScenePass();
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;

  bool Init(std::string& error);
  // Draws into the bound framebuffer and viewport, whose aspect is width / height.
  void Draw(const RenderFrame& frame, const InstanceBatcher& batcher, const GpuResources& resources,
            float aspect);

 private:
  struct MeshUniforms {
    int viewProj = -1, view = -1, toLight = -1, lightColor = -1, ambient = -1, texture = -1,
        fogColor = -1, fogRange = -1;
  };
  struct SkyUniforms {
    int forward = -1, right = -1, up = -1, top = -1, horizon = -1, toLight = -1, lightColor = -1;
  };
  struct ShadowUniforms {
    int viewProj = -1, view = -1, shadow = -1, fogRange = -1;
  };

  void DrawSky(const RenderFrame& frame, float aspect);
  void DrawBatches(const InstanceBatcher& batcher, const GpuResources& resources, bool blended);
  void DrawShadows(const RenderFrame& frame);

  GlProgram _meshProgram, _skyProgram, _shadowProgram;
  MeshUniforms _mesh;
  SkyUniforms _sky;
  ShadowUniforms _shadow;
  unsigned _skyVertexArray = 0;
  unsigned _instanceBuffer = 0;
  unsigned _shadowVertexArray = 0, _shadowCorners = 0, _shadowInstances = 0;
  std::vector<float> _blobs;  // x, y, z, radius per shadow
  float _viewProj[16] = {}, _view[16] = {};
};

}  // namespace qor::engine::gfx
