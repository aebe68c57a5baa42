#pragma once
// The first-run guide, steps 0 to 5: a pointer glides toward the control to press next while
// chosen buttons are made non-interactive. The step is process-wide, so it survives the reloads
// that end every level; finishing stores TutorialDone so it never returns.

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Qor {

class QorTutorial : public qor::engine::Component {
 public:
  static constexpr int32_t kFinalStep = 5;
  static constexpr float kPointerGlide = 0.05f;  // share of the way per frame

  qor::engine::Ref<qor::engine::GameObject> tutorialPointer;
  std::vector<qor::engine::Ref<qor::engine::Transform>> objectSteps;  // pointer targets of steps 0 to 4
  std::vector<qor::engine::Ref<qor::engine::Button>> allButtons;
  std::vector<qor::engine::Ref<qor::engine::Button>> disableButtons1;
  std::vector<qor::engine::Ref<qor::engine::Button>> disableButtons2;
  std::vector<qor::engine::Ref<qor::engine::Button>> disableButtons3;

  int32_t CurrentStep() const { return _steps; }
  void GoToStep(int32_t step, bool showPointer);
  void EnableAllButtons();

  // Part of starting a new process: the tutorial begins again at step 0.
  static void ResetForNewProcess() { _steps = 0; }
  // The process-wide step, also while no tutorial object is in the scene.
  static int32_t ProcessStep() { return _steps; }

 protected:
  void OnStart() override;
  void OnFrame(float dt) override;

 private:
  static void Disable(const std::vector<qor::engine::Ref<qor::engine::Button>>& buttons);
  static inline int32_t _steps = 0;  // one value for every instance in the process
};

}  // namespace Qor
