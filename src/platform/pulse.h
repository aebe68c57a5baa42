#pragma once
// A gentle, endless swell of an element's scale that invites a tap. It only moves what is drawn:
// headless runs never pose it, and disabling it puts the element back to its own scale at once.

#include "platform/component.h"
#include "platform/math.h"

namespace qor::engine {

class Pulse : public Component {
 public:
  float amount = 0.06f;  // share of the size added at the top of a swell, 0..1
  float period = 1.1f;   // seconds per swell

 protected:
  void OnWake() override;
  void OnDisable() override;
  void OnBeforeDraw() override;

 private:
  Vec3 restScale_{1, 1, 1};
};

}  // namespace qor::engine
