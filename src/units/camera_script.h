#pragma once
// Moves the camera smoothly towards an anchor plus an offset, every physics step. The stage
// manager and the battle controller move it from stage to stage by changing the offset.

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render_model.h"

namespace Qor {

enum class CursorMode { Auto, ForceSoftware };

class QorCameraScript : public qor::engine::Component {
 public:
  float damping = 1.5f;  // share of the remaining distance per second of physics time
  qor::engine::Vec3 offset{0, 0, 0};
  qor::engine::Ref<qor::engine::Transform> player;
  bool showCursor = false;
  qor::engine::Ref<qor::engine::Animator> _animator;
  qor::engine::TextureRef cursorTexture;
  CursorMode cursorMode = CursorMode::Auto;
  qor::engine::Vec2 hotSpot{0, 0};

  void SetOffset(qor::engine::Vec3 v) { offset = v; }
  void UseNearOffset() { offset = {0, 4, -3}; }
  void UseFarOffset() { offset = {0, 9, -7.5f}; }
  void PlayCameraTrigger();

  // The platform's pointer image, when one was installed.
  static const qor::engine::Texture* InstalledCursor();

 protected:
  void OnStart() override;
  void OnPhysicsStep(float dt) override;
};

}  // namespace Qor
