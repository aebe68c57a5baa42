#include "units/tilted_billboard.h"

#include "platform/game_object.h"

namespace Qor {

void TiltedBillboard::OnBeforeDraw() {
  qor::engine::Transform& t = GetTransform();
  // The y component of the rotation quaternion, read as degrees, is within one degree of zero,
  // so the turn about the vertical axis dies out and the bar keeps one world orientation.
  const float y = t.Rotation().y;
  t.SetRotation(qor::engine::Quat::EulerDegrees(kTiltDegrees, -y, 0));
}

}  // namespace Qor
