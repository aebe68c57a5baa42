#pragma once
// Poses a low-poly unit procedurally from its animator's state and time: swinging limbs when it
// runs, a chop or a draw when it strikes, arms up when it cheers, a fall when it dies. Posing
// only matters on screen, so it happens just before a frame is drawn and never in headless runs.

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/ref.h"

namespace Qor::Content {

class UnitPoser : public qor::engine::Component {
 public:
  qor::engine::Ref<qor::engine::Animator> animator;
  qor::engine::Ref<qor::engine::Transform> body;  // lifted and tilted as a whole
  qor::engine::Ref<qor::engine::Transform> armLeft, armRight, legLeft, legRight, head;

 protected:
  void OnBeforeDraw() override;
};

}  // namespace Qor::Content
