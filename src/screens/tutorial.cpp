#include "screens/tutorial.h"

#include "core/game_store.h"
#include "core/save_keys.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace Qor {

namespace engine = qor::engine;

void QorTutorial::EnableAllButtons() {
  for (const auto& button : allButtons)
    if (engine::Button* b = button.Get()) b->SetInteractable(true);
}

void QorTutorial::Disable(const std::vector<engine::Ref<engine::Button>>& buttons) {
  for (const auto& button : buttons)
    if (engine::Button* b = button.Get()) b->SetInteractable(false);
}

void QorTutorial::GoToStep(int32_t step, bool showPointer) {
  EnableAllButtons();
  if (engine::GameObject* pointer = tutorialPointer.Get()) pointer->SetActive(showPointer);
  _steps = step;
  engine::Log::Info("tutorial: step {}", step);
  switch (step) {
    case 1: Disable(disableButtons1); break;
    case 2: Disable(disableButtons2); break;
    case 3:
      Disable(disableButtons3);
      GoToStep(4, true);
      break;
    case kFinalStep:
      Store().SetInt(SaveKeys::kTutorialDone, 1);
      GetScene().Destroy(Object());
      break;
    default: break;
  }
}

void QorTutorial::OnStart() {
  if (_steps == 2) GoToStep(3, true);
}

void QorTutorial::OnFrame(float) {
  if (_steps >= kFinalStep || _steps < 0 || _steps >= static_cast<int32_t>(objectSteps.size())) return;
  engine::GameObject* pointer = tutorialPointer.Get();
  const engine::Transform* target = objectSteps[_steps].Get();
  if (!pointer || !target) return;
  engine::Transform& t = pointer->GetTransform();
  const engine::Vec3 old = t.Position();
  t.SetPosition(old + (target->Position() - old) * kPointerGlide);
}

}  // namespace Qor
