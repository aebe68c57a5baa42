/*
 * Drives the real game from outside for the benchmarks. Start creates it and calls Reload, which
 * writes the wanted progress into the save, loads the scene and tops up the army; StartBattle then
 * presses the button, and Fighting and the unit counts read the resulting scene. Services are
 * looked up again on each call and not kept, since a reload replaces the scene.
 * WriteBattleCatalogue must have written its file before Start is given the path.
 */
#include "battle_game.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/catalogue.h"
#include "content/unit_kinds.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/battle_controller.h"
#include "level/player_army.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/ui.h"

namespace qor::bench {

namespace keys = Qor::SaveKeys;

std::unique_ptr<BattleGame> BattleGame::Start(const BattleSave& save, const std::string& catalogueFile, std::string& error) {
  Qor::GameOptions options;
  options.catalogueFile = catalogueFile;
  auto started = Qor::Game::Start(options);
  if (!started.game) {
    error = started.error;
    return nullptr;
  }
  std::unique_ptr<BattleGame> battle(new BattleGame(save));
  battle->game_ = std::move(started.game);
  battle->Reload();
  return battle;
}

void BattleGame::WriteProgress() {
  engine::SaveStore& store = game_->Save();
  store.SetInt(keys::kCompletedLevels, save_.completedLevels);
  store.SetInt(keys::kCurrentStage, save_.currentStage);
  // The army as the shop can buy it; past its limit the rest is added once the scene runs.
  const int32_t limit = Qor::kArmyCap;
  store.SetInt(keys::kWarriorCount, std::min(save_.warriors, limit));
  // Warriors fill the cap first and archers get what is left: with a cap of 55, 66 warriors and 44
  // archers are saved as 55 and 0, and Reload adds the other 11 and 44.
  store.SetInt(keys::kArcherCount, std::min(save_.archers, limit - std::min(save_.warriors, limit)));
  // A player this far has long finished the tutorial.
  store.SetInt(keys::kTutorialDone, 1);
}

void BattleGame::Reload() {
  WriteProgress();
  game_->GetEngine().LoadScene(0);
  // Two frames: the load happens at the end of the first, and the second is the new scene's first,
  // which places the army counted below.
  game_->Frame();
  game_->Frame();
  if (Qor::PlayerArmy* army = Qor::SceneServices::Find<Qor::PlayerArmy>()) {
    constexpr int kWarrior = Qor::Content::KindIndex("warrior"), kArcher = Qor::Content::KindIndex("archer");
    while (army->Count(kWarrior) < save_.warriors) army->AddUnit(kWarrior);
    while (army->Count(kArcher) < save_.archers) army->AddUnit(kArcher);
  }
}

bool BattleGame::StartBattle() {
  engine::Scene& scene = game_->GetScene();
  if (engine::UiPresses::Check(scene, "StartBattleButton") != engine::PressOutcome::Pressed) return false;
  game_->GetEngine().GetInput().QueuePress("StartBattleButton");
  // The press is only queued until this frame handles it, so one frame of battle has already run
  // when this returns true.
  game_->Frame();
  return true;
}

int BattleGame::PlayerUnits() {
  Qor::PlayerArmy* army = Qor::SceneServices::Find<Qor::PlayerArmy>();
  return army ? army->Units().Count() : 0;
}

int BattleGame::EnemyUnits() {
  Qor::StageManager* stages = Qor::SceneServices::Find<Qor::StageManager>();
  Qor::Stage* stage = stages ? stages->CurrentStage() : nullptr;
  return stage ? stage->Enemies().Count() : 0;
}

bool BattleGame::Fighting() {
  Qor::BattleController* battle = Qor::SceneServices::Find<Qor::BattleController>();
  return battle && !battle->OutcomeDecided() && PlayerUnits() > 0 && EnemyUnits() > 0;
}

std::pair<int32_t, int32_t> BattleGame::LargestFinalGroupLevel() {
  const Qor::Content::CatalogueResult loaded = Qor::Content::LoadCatalogue(Qor::Content::DataPath("levels.json"));
  int32_t best = 0, bestSize = -1;
  bool bestBoss = false;
  for (size_t i = 0; i < loaded.catalogue.levels.size(); ++i) {
    const Qor::Content::LevelEntry& level = loaded.catalogue.levels[i];
    const bool boss = !level.boss.empty();
    const int32_t size = level.finalWarriors + level.finalArchers + (boss ? 1 : 0);
    // Pairs compare boss first, then size, so a boss group of 10 beats a bossless one of 30. The
    // strict test keeps the earliest of equals, and -1 lets the first level win even with size 0.
    if (std::make_pair(boss, size) > std::make_pair(bestBoss, bestSize)) {
      best = static_cast<int32_t>(i);
      bestSize = size;
      bestBoss = boss;
    }
  }
  // The final group comes after the ordinary stages, so with 3 of them its index is 3.
  const int32_t finalStage = loaded.catalogue.levels.empty() ? 0 : static_cast<int32_t>(loaded.catalogue.levels[best].stages.size());
  return {best, finalStage};
}

std::string WriteBattleCatalogue(const std::string& path, int32_t enemies, int32_t players) {
  std::ifstream in(Qor::Content::DataPath("levels.json"));
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json catalogue = nlohmann::json::parse(text.str());
  for (nlohmann::json& look : catalogue["looks"]) {
    look["enemyPoints"] = std::max<int32_t>(look["enemyPoints"].get<int32_t>(), enemies);
    look["playerPlaces"] = std::max<int32_t>(look["playerPlaces"].get<int32_t>(), players);
  }
  // Integer division leaves the remainder to the warriors: 110 enemies give 36 archers and 74
  // warriors.
  const int32_t archers = enemies / 3;
  const nlohmann::json level = {{"stages", {{1, 0}, {enemies - archers, archers}, {1, 0}}},
                                {"final", {1, 0}},
                                {"boss", nullptr},
                                {"enemyLevel", 10},
                                {"rewardWin", 100},
                                {"rewardLose", 25}};
  catalogue["levels"] = nlohmann::json::array();
  for (int32_t i = 0; i < Qor::Content::kMinLevels; ++i) catalogue["levels"].push_back(level);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // caller opens it.
  std::ofstream(path) << catalogue.dump();
  return path;
}

}  // namespace qor::bench
