#pragma once
// The first-run guide, step by step (TutorialStep): a pointer glides toward the control to press
// next while the step's cards are made non-interactive. The step is process-wide, so it survives
// the reloads that end every level; finishing stores TutorialDone so it never returns.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tutorial_step.h"
#include "economy/shop_guide.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Qor {

class Tutorial : public qor::engine::Component, public ShopGuide {
 public:
  static constexpr float kPointerGlide = 0.05f;  // share of the way per frame

  // What one step shows: where the pointer goes, the line beside it and which buttons it locks.
  struct StepView {
    qor::engine::Ref<qor::engine::Transform> pointerTarget;  // none: the pointer does not move
    std::string caption;                                     // empty: no line
    std::vector<qor::engine::Ref<qor::engine::Button>> locked;
  };

  qor::engine::Ref<qor::engine::GameObject> pointer;
  qor::engine::Ref<qor::engine::GameObject> captionPanel;  // shown while the pointer is, for a step with a line
  qor::engine::Ref<qor::engine::Label> caption;
  std::vector<StepView> steps;                              // by TutorialStep
  std::vector<qor::engine::Ref<qor::engine::Button>> cards;  // every shop card, unlocked at each step

  TutorialStep CurrentStep() const override { return step_; }
  void GoToStep(TutorialStep step, bool showPointer) override;
  void EnableAllButtons();

  // Part of starting a new process: the tutorial begins again at the first step.
  static void ResetForNewProcess() { step_ = TutorialStep::StartFirstBattle; }
  // The process-wide step, also while no tutorial object is in the scene.
  static TutorialStep ProcessStep() { return step_; }

 protected:
  void OnStart() override;
  void OnFrame(float dt) override;

 private:
  void ShowCaption(const StepView* view, bool shown);
  static void Disable(const std::vector<qor::engine::Ref<qor::engine::Button>>& buttons);
  const StepView* View(TutorialStep step) const;
  static inline TutorialStep step_ = TutorialStep::StartFirstBattle;  // one value for every instance in the process
};

}  // namespace Qor
