#pragma once
// The real game, headless on an in-memory save, put on a chosen stage of a chosen level with a
// chosen army: what the battle, level and reload benchmarks measure. Progress is written to the
// save before each load, as a player who got there would have it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game.h"

namespace qor::bench {

struct BattleSave {
  int32_t completedLevels = 0;  // chooses the level
  int32_t currentStage = 0;     // the stage the army stands on
  // The player's army. Past the shop's limit of 55 the rest is added through the army itself,
  // so the growth benchmark can field larger armies than a player can buy.
  int32_t warriors = 2, archers = 0;
};

class BattleGame {
 public:
  // Empty catalogueFile: the shipped levels. Null, with `error` set, when the game did not start.
  static std::unique_ptr<BattleGame> Start(const BattleSave& save, const std::string& catalogueFile, std::string& error);

  Qor::Game& Game() { return *game_; }

  // Writes the progress and loads the scene as the victory button does (at the end of a frame),
  // then runs the new scene's first frame, which places the army.
  void Reload();
  // Presses the start button; the battle begins in that frame.
  bool StartBattle();
  // Both sides still have units and no outcome has been decided.
  bool Fighting();
  int PlayerUnits();
  int EnemyUnits();

  // Of the shipped catalogue: the level whose final group (boss counted) is largest, preferring
  // one with a boss, and its final stage's index.
  static std::pair<int32_t, int32_t> LargestFinalGroupLevel();

 private:
  explicit BattleGame(BattleSave save) : save_(save) {}
  void WriteProgress();

  BattleSave save_;
  std::unique_ptr<Qor::Game> game_;
};

// A catalogue of the shipped looks whose every level is one battle of `enemies` enemy units
// (two warriors to one archer) on ordinary stage 1, between two stages of one warrior each, and
// whose looks offer room for an army of `players`. Returns the file's path.
std::string WriteBattleCatalogue(const std::string& path, int32_t enemies, int32_t players);

}  // namespace qor::bench
