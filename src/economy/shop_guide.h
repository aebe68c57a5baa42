#pragma once
// The first-run guide as the shop sees it: the step it is at, and a move to another step. The
// guide answers while it is in the scene; once it is done there is none.

#include "core/tutorial_step.h"

namespace Qor {

class ShopGuide {
 public:
  virtual TutorialStep CurrentStep() const = 0;
  virtual void GoToStep(TutorialStep step, bool showPointer) = 0;

 protected:
  ~ShopGuide() = default;
};

}  // namespace Qor
