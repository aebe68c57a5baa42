#pragma once
// What a save can hold when only the game has written it: the known keys, each value in the
// range the game keeps it in, and the values that one action writes together agreeing with each
// other. A purchase stores the army's count with the shop's count in one frame, a victory stores
// the level counter with the stage-look rotation, so a save that holds one without the other
// lost half an action. Used by the kill test and the soak.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "content/catalogue.h"
#include "core/save_keys.h"
#include "level/player_army.h"
#include "platform/save_store.h"

namespace qor::hardening {

using Entries = engine::SaveStore::Entries;

inline int32_t ValueOr(const Entries& save, const char* key, int32_t fallback) {
  const auto it = save.find(key);
  return it == save.end() ? fallback : it->second;
}

// Every broken rule, one line each; empty when the save is sound. `newPlayer`: the save was
// started empty and only played since, so the cross-key relations hold exactly.
inline std::vector<std::string> SaveProblems(const Entries& save, const Qor::Content::Catalogue& catalogue,
                                             bool newPlayer) {
  namespace keys = Qor::SaveKeys;
  std::vector<std::string> problems;
  auto expect = [&problems](bool holds, std::string what) {
    if (!holds) problems.push_back(std::move(what));
  };
  for (const auto& entry : save) {
    const std::string& key = entry.first;
    const bool known = std::any_of(keys::kAll.begin(), keys::kAll.end(), [&key](const char* k) { return key == k; });
    expect(known, fmt::format("unknown key {} = {}", key, entry.second));
  }
  auto inRange = [&](const char* key, int32_t low, int32_t high) {
    const auto it = save.find(key);
    if (it != save.end())
      expect(it->second >= low && it->second <= high, fmt::format("{} = {} is outside {}..{}", key, it->second, low, high));
  };
  constexpr int32_t kMax = 2147483647;
  const int32_t army = Qor::kArmyCap;
  inRange(keys::kCompletedLevels, 0, kMax);
  inRange(keys::kCoins, 0, kMax);
  inRange(keys::kStageSetIndex, 0, 2);
  inRange(keys::kWinsInSet, 0, 1);
  inRange(keys::kWarriorCount, 0, army);
  inRange(keys::kArcherCount, 0, army);
  inRange(keys::kWarriorsBought, 0, army);
  inRange(keys::kArchersBought, 0, army);
  inRange(keys::kWarriorLevel, 0, kMax);
  inRange(keys::kArcherLevel, 0, kMax);
  inRange(keys::kTutorialDone, 1, 1);
  inRange(keys::kMonetisationMark, 1, 1);

  const int32_t warriors = ValueOr(save, keys::kWarriorCount, 2);
  const int32_t archers = ValueOr(save, keys::kArcherCount, 0);
  expect(int64_t{warriors} + archers <= army, fmt::format("an army of {} warriors and {} archers passes {}", warriors, archers, army));

  // The stage stands inside the level being played (any of the redrawn ones once all are won).
  const int32_t completed = ValueOr(save, keys::kCompletedLevels, 0);
  const auto& levels = catalogue.levels;
  size_t stages = 0;
  if (completed >= 0 && static_cast<size_t>(completed) < levels.size()) {
    stages = levels[completed].stages.size();
  } else {
    for (const auto& level : levels) stages = std::max(stages, level.stages.size());
  }
  inRange(keys::kCurrentStage, 0, static_cast<int32_t>(stages));

  if (newPlayer) {
    const int32_t warriorsBought = ValueOr(save, keys::kWarriorsBought, 0);
    const int32_t archersBought = ValueOr(save, keys::kArchersBought, 0);
    expect(warriors == 2 + warriorsBought,
           fmt::format("{} warriors in the army but {} bought (a purchase stored by halves)", warriors, warriorsBought));
    expect(archers == archersBought,
           fmt::format("{} archers in the army but {} bought (a purchase stored by halves)", archers, archersBought));
    // From a new player every victory steps the rotation once: looks change every second win.
    const int32_t set = ValueOr(save, keys::kStageSetIndex, 0);
    const int32_t wins = ValueOr(save, keys::kWinsInSet, 0);
    expect(set == (completed / 2) % 3 && wins == completed % 2,
           fmt::format("{} levels won but stage look {} with {} wins in it (a victory stored by halves)", completed, set,
                       wins));
  }
  return problems;
}

}  // namespace qor::hardening
