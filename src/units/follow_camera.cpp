/*
 * Eases the camera towards its anchor in physics steps and keeps the pointer image in a file-wide
 * reference, which outlives the component that installed it.
 */
#include "units/follow_camera.h"

#include <algorithm>

#include "platform/game_object.h"
#include "units/unit_names.h"

namespace Qor {

namespace {
qor::engine::TextureRef g_cursor;
}

const qor::engine::Texture* FollowCamera::InstalledCursor() { return g_cursor.get(); }

void FollowCamera::OnStart() {
  if (showCursor) g_cursor = cursorTexture;
  animator_ = Object().GetComponent<qor::engine::Animator>();
}

void FollowCamera::OnPhysicsStep(float dt) {
  const qor::engine::Transform* followed = anchor.Get();
  if (!followed) return;
  const qor::engine::Vec3 target = followed->Position() + offset_;
  // At damping 1.5 a step of 0.02 s covers 3% of the gap. The clamp makes a very long step land on
  // the target instead of passing it.
  const float t = std::clamp(damping * dt, 0.0f, 1.0f);
  qor::engine::Transform& self = GetTransform();
  const qor::engine::Vec3 current = self.Position();
  self.SetPosition(current + (target - current) * t);
}

void FollowCamera::PlayCameraTrigger() {
  if (auto* animator = animator_.Get()) animator->SetTrigger(UnitNames::kCameraTrigger);
}

}  // namespace Qor
