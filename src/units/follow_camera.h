#pragma once
// Moves the camera smoothly towards an anchor plus an offset, every physics step. The stage
// manager and the battle controller move it from stage to stage by changing the offset.

#include <cstdint>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render_model.h"

namespace Qor {

enum class CursorMode { Auto, ForceSoftware };

class FollowCamera : public qor::engine::Component {
 public:
  // The camera moves on 23 m a stage (the stages stand 22.6 m apart, so it gains a little on
  // each), and looks at a stage from one of two offsets.
  static constexpr int32_t kStageStep = 23;                                // metres along Z
  static constexpr qor::engine::Vec3 kMenuView{-3.75f, 12.0f, -13.0f};    // the menu of a stage
  static constexpr qor::engine::Vec3 kMarchView{-3.75f, 13.0f, -16.0f};   // marching on to the next
  // The offset that frames `stage` from `view`: the stage's step, worked out as an integer, then
  // made single precision.
  static qor::engine::Vec3 StageOffset(int32_t stage, qor::engine::Vec3 view) {
    return {view.x, view.y, static_cast<float>(static_cast<int64_t>(stage) * kStageStep) + view.z};
  }

  float damping = 1.5f;  // share of the remaining distance per second of physics time
  qor::engine::Ref<qor::engine::Transform> anchor;  // what the camera follows
  bool showCursor = false;
  qor::engine::TextureRef cursorTexture;
  CursorMode cursorMode = CursorMode::Auto;
  qor::engine::Vec2 hotSpot{0, 0};

  qor::engine::Vec3 Offset() const { return offset_; }  // metres from the anchor
  void SetOffset(qor::engine::Vec3 v) { offset_ = v; }
  void UseNearOffset() { offset_ = {0, 4, -3}; }
  void UseFarOffset() { offset_ = {0, 9, -7.5f}; }
  void PlayCameraTrigger();

  // The platform's pointer image, when one was installed.
  static const qor::engine::Texture* InstalledCursor();

 protected:
  void OnStart() override;
  void OnPhysicsStep(float dt) override;

 private:
  qor::engine::Vec3 offset_{0, 0, 0};
  qor::engine::Ref<qor::engine::Animator> animator_;
};

}  // namespace Qor
