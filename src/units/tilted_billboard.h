#pragma once
// Holds a view object (a health bar) at a fixed world tilt however its unit turns.

#include "platform/component.h"

namespace Qor {

class TiltedBillboard : public qor::engine::Component {
 public:
  static constexpr float kTiltDegrees = 53.0f;

 protected:
  void OnFrame(float dt) override;
  void OnStart() override { OnFrame(0); }
};

}  // namespace Qor
