// Whole levels played headless as a player would, from the start button to the reload.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "content/catalogue.h"
#include "core/save_keys.h"
#include "economy/wallet.h"
#include "level/battle_world.h"
#include "level/level_counter.h"
#include "platform/temp_dir.h"
#include "units/follow_camera.h"

namespace {

namespace engine = qor::engine;
namespace Keys = Qor::SaveKeys;
using Qor::Fighter;

// The length of one frame at 60 frames a second. Timing checks below allow 1.01 of it, because an
// event is only noticed at a frame's end; the extra hundredth leaves room for rounding.
constexpr double kFrame = 1.0 / 60.0;

// Menu means the stage was cleared and the level goes on, while Stuck means that none of the three
// screens appeared within the time limit.
enum class BattleEnd { Menu, Victory, Defeat, Stuck };

// Presses start and plays until the menu returns or a result panel shows.
BattleEnd PlayBattle(test::TestWorld& world, int* kills = nullptr) {
  EXPECT_EQ(world.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  // Counted after the press and before any fighting. The number is handed back whatever the
  // outcome, so it equals the kills only after Menu or Victory.
  const int enemies = static_cast<int>(test::Enemies().size());
  // The start press hides the menu, which is why seeing it again can count as an end of the
  // battle.
  const bool done = world.Until([&] { return world.Shown("Menu") || world.Shown("Victory") || world.Shown("Defeat"); }, 300);
  if (kills) *kills = enemies;  // every enemy of a cleared stage died
  if (!done) return BattleEnd::Stuck;
  if (world.Shown("Victory")) return BattleEnd::Victory;
  if (world.Shown("Defeat")) return BattleEnd::Defeat;
  return BattleEnd::Menu;
}

// Finds the wallet on each call, so it can be used before and after a scene load.
int Balance() { return Qor::SceneServices::Find<Qor::Wallet>()->Balance(); }

TEST(BattleFlow, NewPlayerWinsTheFirstLevelStageByStage) {
  test::TestWorld world;
  ASSERT_TRUE(world.Shown("Menu"));
  ASSERT_EQ(test::Stages().OrdinaryStageCount(), 1);

  // Stage 0: the army walks on when the last enemy falls.
  ASSERT_EQ(world.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  EXPECT_FALSE(world.Shown("Menu"));
  const int firstStageEnemies = static_cast<int>(test::Enemies().size());
  ASSERT_TRUE(world.Until([] { return test::Stages().CurrentStageIndex() == 1; }, 120)) << "the first stage is cleared";
  // Both delays below are measured from this moment: the camera moves after 1.5 seconds and the
  // menu returns after 6.
  const double clearedAt = world.Now();
  // With two enemies on the stage this is 5 + 5 * 2 = 15.
  EXPECT_EQ(Balance(), 5 + 5 * firstStageEnemies) << "5 coins for each enemy";
  const float cameraZ = Qor::SceneServices::Find<Qor::FollowCamera>()->Offset().z;
  // Waits for the first change of the offset. As it must already be exactly 7 by then, the change
  // has to happen in a single step.
  ASSERT_TRUE(world.Until([&] { return Qor::SceneServices::Find<Qor::FollowCamera>()->Offset().z != cameraZ; }, 2));
  EXPECT_NEAR(world.Now() - clearedAt, 1.5, 1.01 * kFrame);
  EXPECT_EQ(Qor::SceneServices::Find<Qor::FollowCamera>()->Offset().z, 7.0f);
  ASSERT_TRUE(world.Until([&] { return world.Shown("Menu"); }, 5));
  EXPECT_NEAR(world.Now() - clearedAt, 6.0, 1.01 * kFrame);
  world.Advance(kFrame);
  ASSERT_EQ(test::Players().size(), 2u);
  for (Fighter* u : test::Players()) EXPECT_EQ(u->Health(), u->MaxHealth()) << "back at full strength";

  // The coins of the first stage buy an archer, placed at once; then the final stage.
  EXPECT_EQ(world.Press("BuyWarrior"), engine::PressOutcome::NotInteractable) << "the tutorial points at the archer";
  ASSERT_EQ(world.Press("BuyArcher"), engine::PressOutcome::Pressed);
  EXPECT_EQ(test::Players().size(), 3u);
  // The archer costs 10, so a balance of 15 drops to 5.
  EXPECT_EQ(Balance(), 5 + 5 * firstStageEnemies - 10);
  int kills = 0;
  ASSERT_EQ(PlayBattle(world, &kills), BattleEnd::Victory);
  EXPECT_FALSE(world.Save().Has(Keys::kCurrentStage));
  const int beforeReward = Balance();
  // Kills of both stages are paid by now but the level's reward is not; that comes with the button
  // press below.
  EXPECT_EQ(beforeReward, 5 + 5 * (firstStageEnemies + kills) - 10);
  for (Fighter* u : test::Players()) EXPECT_EQ(u->bodyAnimator->CurrentState(), "Cheer");

  // Kept to show that the button loads the scene exactly once.
  const int loads = world.GetEngine().SceneLoads();
  ASSERT_EQ(world.Press("WinButton"), engine::PressOutcome::Pressed);
  EXPECT_EQ(world.GetEngine().SceneLoads(), loads + 1);
  // Read from the wallet of the reloaded scene, so the 40 coins must have been stored before it
  // started.
  EXPECT_EQ(Balance(), beforeReward + 40);
  EXPECT_EQ(world.Save().GetInt(Keys::kCompletedLevels, 0), 1);
  EXPECT_EQ(world.Text("LevelLabel"), "Level 2");
  EXPECT_TRUE(world.Shown("Menu"));
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 0);
}

TEST(BattleFlow, OneStageLevelIsWonOnItsOnlyStage) {
  // A catalogue whose first level has no ordinary stage: the final stage is all there is.
  qor::test::TempDir dir;
  nlohmann::json catalogue;
  std::ifstream(Qor::Content::DataPath("levels.json")) >> catalogue;
  // Empties only the list of ordinary stages. The level still has one stage afterwards, as the two
  // checks on the stage counts confirm.
  catalogue["levels"][0]["stages"] = nlohmann::json::array();
  const auto path = dir / "levels.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // game reads it.
  std::ofstream(path) << catalogue.dump();
  Qor::GameOptions options;
  options.catalogueFile = path.string();
  // Declared after the directory and therefore destroyed before it.
  test::TestWorld world(options);
  ASSERT_EQ(test::Stages().OrdinaryStageCount(), 0);
  ASSERT_EQ(test::Stages().Stages().size(), 1u);

  ASSERT_EQ(PlayBattle(world), BattleEnd::Victory);
  EXPECT_FALSE(world.Save().Has(Keys::kCurrentStage)) << "the victory deleted the stage stored by the advance";
  ASSERT_EQ(world.Press("WinButton"), engine::PressOutcome::Pressed);
  EXPECT_EQ(world.Save().GetInt(Keys::kCompletedLevels, 0), 1);
}

TEST(BattleFlow, WeakArmyOnAHardLevelLosesAndTheNextLoadResumesThere) {
  // Twenty levels won, two warriors, standing on stage 2 of the level.
  auto world = test::WorldWith({{Keys::kCompletedLevels, 20}, {Keys::kCurrentStage, 2}, {Keys::kCoins, 0}});
  ASSERT_EQ(test::Stages().CurrentStageIndex(), 2);
  // The balance before the battle, 0 here, as the baseline for what the kills pay.
  const int killed0 = Balance();
  ASSERT_EQ(world->Press("StartBattleButton"), engine::PressOutcome::Pressed);
  ASSERT_TRUE(world->Until([] { return test::Army().Units().Empty(); }, 120)) << "the army falls";
  const double lostAt = world->Now();
  // Checked at the moment of the loss, before the panel appears 0.8 seconds later.
  for (Fighter* u : test::Enemies()) {
    EXPECT_TRUE(u->IsHolding());
    EXPECT_EQ(u->bodyAnimator->CurrentState(), "Cheer");
  }
  ASSERT_TRUE(world->Until([&] { return world->Shown("Defeat"); }, 2));
  EXPECT_NEAR(world->Now() - lostAt, 0.8, 1.01 * kFrame);
  // How many enemies fall is not fixed, so only whole payments of 5 are required.
  EXPECT_EQ((Balance() - killed0) % 5, 0) << "only kills paid so far";

  const int beforeReward = Balance();
  const int loads = world->GetEngine().SceneLoads();
  ASSERT_EQ(world->Press("LoseButton"), engine::PressOutcome::Pressed);
  EXPECT_EQ(world->GetEngine().SceneLoads(), loads + 1);
  // The plan is read after the reload. It is still the same level's, because a loss leaves the
  // completed count at 20.
  EXPECT_EQ(Balance(), beforeReward + test::Stages().Plan().rewardLose) << "the level's lose reward";
  EXPECT_EQ(world->Save().GetInt(Keys::kCompletedLevels, 0), 20);
  // Unlike a victory, a defeat keeps the stored stage.
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 2) << "the next attempt starts on the stage where the army fell";
  EXPECT_EQ(test::Players().size(), 2u);
  EXPECT_TRUE(world->Shown("Menu"));
  EXPECT_FALSE(world->Shown("Defeat"));
}

TEST(BattleFlow, SameSeedPlaysTheSameBattle) {
  // Builds a fresh world on each call, so nothing carries over between the runs. End time and
  // balance are compared exactly: a battle one frame longer fails.
  const auto play = [] {
    test::TestWorld world;
    PlayBattle(world);
    return std::make_pair(world.Now(), Balance());
  };
  const auto first = play();
  const auto second = play();
  EXPECT_EQ(first, second);
}

}  // namespace
