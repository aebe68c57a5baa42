#pragma once
// The first-run guide, one row per step: where the pointer goes and which shop cards the step
// locks. Cards are named by rule, not listed, so a card added to the shop is locked wherever
// the guide wants the shop closed.

#include <array>

#include "core/tutorial_step.h"

namespace Qor::Content {

enum class CardLocks {
  None,
  AllButOne,  // every card but `openCard`
  All,
  UnitCards,  // every card that grants a unit
};

struct TutorialStepRow {
  TutorialStep step;
  const char* pointerTarget;  // the handler of the button the pointer shows; null: none
  CardLocks locks;
  const char* openCard = nullptr;
  const char* caption = nullptr;  // the one line shown with the pointer; null: none
};

inline constexpr const char* kStartHandler = "StartBattleButton";

inline constexpr std::array<TutorialStepRow, kTutorialStepCount> kTutorialSteps = {{
    {TutorialStep::StartFirstBattle, kStartHandler, CardLocks::None, nullptr, "Tap FIGHT to attack!"},
    {TutorialStep::BuyAnArcher, "BuyArcher", CardLocks::AllButOne, "BuyArcher", "Tap the archer to buy one"},
    {TutorialStep::StartSecondBattle, kStartHandler, CardLocks::All, nullptr, "Tap FIGHT for the next stage"},
    {TutorialStep::AfterReload, kStartHandler, CardLocks::UnitCards, nullptr, "Tap FIGHT to play on"},
    {TutorialStep::StartNextBattle, kStartHandler, CardLocks::None, nullptr, "Tap FIGHT to play on"},
    {TutorialStep::Done, nullptr, CardLocks::None},
}};

constexpr bool StepsInOrder() {
  for (size_t i = 0; i < kTutorialSteps.size(); ++i)
    if (static_cast<size_t>(kTutorialSteps[i].step) != i) return false;
  return true;
}
static_assert(StepsInOrder(), "the guide's rows are indexed by their step");

}  // namespace Qor::Content
