#pragma once
// Holds a view object (a health bar) at a fixed world tilt however its unit turns. Only what is
// drawn needs it, so it turns the bar just before a frame is drawn; headless runs skip it.

#include "platform/component.h"

namespace Qor {

class TiltedBillboard : public qor::engine::Component {
 public:
  static constexpr float kTiltDegrees = 53.0f;

 protected:
  void OnBeforeDraw() override;
  void OnStart() override { OnBeforeDraw(); }
};

}  // namespace Qor
