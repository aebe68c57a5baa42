#pragma once
// The steps of the first-run guide, in the order a new player meets them. Each step's pointer
// target and locked cards are a row of the guide's table in the screen layout.

#include <cstdint>

namespace Qor {

enum class TutorialStep : int32_t {
  StartFirstBattle = 0,   // the pointer shows the start button
  BuyAnArcher = 1,        // the first stage was cleared: only the archer card can be bought
  StartSecondBattle = 2,  // the archer was bought: the shop stays closed until the next battle
  AfterReload = 3,        // the scene was loaded again: locks the unit cards and moves straight on
  StartNextBattle = 4,    // the pointer shows the start button; unit videos stay closed
  Done = 5,               // stored as done; the guide never comes back
};

inline constexpr int32_t kTutorialStepCount = static_cast<int32_t>(TutorialStep::Done) + 1;

}  // namespace Qor
