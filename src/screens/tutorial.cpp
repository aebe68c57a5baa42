/*
 * Drives the guide from one shared step value: GoToStep applies a step's locks, caption and
 * pointer visibility, and OnFrame then moves the pointer toward that step's target. The step's
 * number indexes the steps list; a step without an entry shows no line and locks nothing. OnStart
 * picks the shared step up again after a scene load.
 */
#include "screens/tutorial.h"

#include "core/game_store.h"
#include "core/save_keys.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace Qor {

namespace engine = qor::engine;

void Tutorial::EnableAllButtons() {
  for (const auto& button : cards)
    if (engine::Button* b = button.Get()) b->SetInteractable(true);
}

void Tutorial::Disable(const std::vector<engine::Ref<engine::Button>>& buttons) {
  for (const auto& button : buttons)
    if (engine::Button* b = button.Get()) b->SetInteractable(false);
}

const Tutorial::StepView* Tutorial::View(TutorialStep step) const {
  const auto index = static_cast<size_t>(step);
  return index < steps.size() ? &steps[index] : nullptr;
}

void Tutorial::ShowCaption(const StepView* view, bool shown) {
  const bool any = shown && view && !view->caption.empty();
  if (engine::Label* line = caption.Get()) line->SetText(any ? view->caption : std::string());
  if (engine::GameObject* panel = captionPanel.Get()) panel->SetActive(any);
}

void Tutorial::GoToStep(TutorialStep step, bool showPointer) {
  // Cards are unlocked before the new step's locks go on, so locks do not pile up from step to
  // step.
  EnableAllButtons();
  if (engine::GameObject* hand = pointer.Get()) hand->SetActive(showPointer);
  step_ = step;
  engine::Log::Info("tutorial: step {}", static_cast<int32_t>(step));
  const StepView* view = View(step);
  ShowCaption(view, showPointer);
  if (view) Disable(view->locked);
  // This step is passed through at once. The nested call moves step_ on, while the local step
  // keeps its value, so the Done test below does not fire.
  if (step == TutorialStep::AfterReload) GoToStep(TutorialStep::StartNextBattle, true);
  if (step == TutorialStep::Done) {
    Store().SetInt(SaveKeys::kTutorialDone, 1);
    GetScene().Destroy(Object());
  }
}

void Tutorial::OnStart() {
  const engine::GameObject* hand = pointer.Get();
  ShowCaption(View(step_), hand && hand->ActiveSelf());
  if (step_ == TutorialStep::StartSecondBattle) GoToStep(TutorialStep::AfterReload, true);
}

void Tutorial::OnFrame(float) {
  if (step_ >= TutorialStep::Done) return;
  const StepView* view = View(step_);
  engine::GameObject* hand = pointer.Get();
  const engine::Transform* target = view ? view->pointerTarget.Get() : nullptr;
  if (!hand || !target) return;
  engine::Transform& t = hand->GetTransform();
  const engine::Vec3 old = t.Position();
  // Covers a twentieth of the remaining gap: 100 units become 95, then 90.25, so the pointer slows
  // as it nears the target.
  t.SetPosition(old + (target->Position() - old) * kPointerGlide);
}

}  // namespace Qor
