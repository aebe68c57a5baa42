/*
 * Drives whole games through a test world and checks that what the probe reports matches what just
 * happened on the stage. Each test builds its world first, makes one probe on that game and asks
 * it again after every step, because the answers change with the game. Battles are decided by
 * striking units directly, found through the scene services, and not by waiting for a fight to
 * end. The last test swaps in a save whose disk can refuse writes.
 */
#include "app/game_probe.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/failing_save_game.h"
#include "core/scene_services.h"
#include "flows/test_world.h"
#include "level/player_army.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "units/fighter.h"

namespace {

using Qor::App::BattleState;
using Qor::App::GameProbe;

// Strikes every unit of a list down at once, as a battle's last blows would.
template <class List>
void KillAll(const List& units) {
  std::vector<Qor::Fighter*> doomed;
  // The pointers are copied out before any blow lands, so the loop that deals damage does not
  // depend on the list staying unchanged as units die. Empty references are skipped.
  for (const auto& ref : units)
    if (Qor::Fighter* unit = ref.Get()) doomed.push_back(unit);
  for (Qor::Fighter* unit : doomed) unit->TakeDamage(1000000);
}

// Looks the current stage up on each call, so the same helper serves every round of a level.
void KillStageEnemies() { KillAll(Qor::SceneServices::Find<Qor::StageManager>()->CurrentStage()->Enemies()); }

TEST(GameProbe, NamesEveryBattleStateOfAWonLevel) {
  test::TestWorld world;
  const GameProbe probe(world.GetGame());
  EXPECT_EQ(probe.Battle(), BattleState::Idle);
  const int stages = probe.State()["stage_count"];
  // Two stages are the least that run both endings: with 2, stage 0 goes through Cleared and back
  // to Idle, and stage 1 leaves the loop to be checked as Won.
  ASSERT_GE(stages, 2);
  for (int stage = 0; stage < stages; ++stage) {
    SCOPED_TRACE(stage);
    ASSERT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Pressed);
    EXPECT_EQ(probe.Battle(), BattleState::Running);
    EXPECT_FALSE(probe.Holds(Qor::App::ProbeCondition::BattleOver));
    // No time passes between the kill and the checks below, so BattleOver and Cleared must hold at
    // once.
    KillStageEnemies();
    EXPECT_TRUE(probe.Holds(Qor::App::ProbeCondition::BattleOver));
    if (stage + 1 < stages) {
      EXPECT_EQ(probe.Battle(), BattleState::Cleared);
      ASSERT_TRUE(world.Until([&] { return probe.Holds(Qor::App::ProbeCondition::Menu); }, 10));
      EXPECT_EQ(probe.Battle(), BattleState::Idle);
    }
  }
  world.Advance(0.1);
  EXPECT_EQ(probe.Battle(), BattleState::Won);
  EXPECT_TRUE(probe.Holds(Qor::App::ProbeCondition::Victory));
  EXPECT_EQ(probe.State()["buttons"]["WinButton"]["visible"], true);
}

TEST(GameProbe, ALostBattleIsLostBeforeAndWhileItsPanelShows) {
  test::TestWorld world;
  const GameProbe probe(world.GetGame());
  ASSERT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Pressed);
  KillAll(Qor::SceneServices::Find<Qor::PlayerArmy>()->Units());
  EXPECT_EQ(probe.Battle(), BattleState::Lost);
  EXPECT_FALSE(probe.Holds(Qor::App::ProbeCondition::Defeat)) << "the panel follows 0.8 s later";
  // Lost is reported with the last blow, but Defeat waits for the panel; the limit of 2 leaves
  // room for its 0.8 s.
  ASSERT_TRUE(world.Until([&] { return probe.Holds(Qor::App::ProbeCondition::Defeat); }, 2));
  EXPECT_EQ(probe.Battle(), BattleState::Lost);
  const nlohmann::json state = probe.State();
  EXPECT_EQ(state["army"]["alive"], 0);
  EXPECT_GT(state["enemies_alive"].get<int>(), 0);
  EXPECT_EQ(state["panels"]["Defeat"], true);

  ASSERT_EQ(world.Press("LoseButton"), qor::engine::PressOutcome::Pressed);
  world.Advance(0.1);
  EXPECT_EQ(probe.Battle(), BattleState::Idle);
  // One load for the start and one after LoseButton make 2.
  EXPECT_EQ(probe.State()["scene_loads"], 2);
}

TEST(GameProbe, AnArmyFallingRightAfterTheClearDoesNotTurnItIntoADefeat) {
  test::TestWorld world;
  const GameProbe probe(world.GetGame());
  ASSERT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Pressed);
  auto* stages = Qor::SceneServices::Find<Qor::StageManager>();
  // The enemies fall first, the army in the same frame: the stage counts as cleared, and the
  // army is re-created on the next stage.
  std::vector<Qor::Fighter*> everyone;
  for (const auto& ref : stages->CurrentStage()->Enemies()) everyone.push_back(ref.Get());
  for (const auto& ref : Qor::SceneServices::Find<Qor::PlayerArmy>()->Units()) everyone.push_back(ref.Get());
  // Everyone is at zero health before the first blow, and the blows then follow the list's order,
  // enemies before army.
  for (Qor::Fighter* unit : everyone) unit->SetHealth(0);
  for (Qor::Fighter* unit : everyone) unit->TakeDamage(1);
  EXPECT_EQ(probe.Battle(), BattleState::Cleared);
  ASSERT_TRUE(world.Until([&] { return probe.Holds(Qor::App::ProbeCondition::Menu); }, 10));
  // Stages count from 0, so 1 is the one after the cleared stage.
  EXPECT_EQ(probe.State()["stage"], 1);
  EXPECT_GT(probe.State()["army"]["alive"].get<int>(), 0);
}

TEST(GameProbe, TheSaveFieldTellsWhetherProgressWaitsForTheDisk) {
  test::FailingSaveGame failing;
  Qor::Game& game = *failing.Game();
  const GameProbe probe(game);
  const nlohmann::json stored = {{"pending", false}, {"error", nullptr}};
  EXPECT_EQ(probe.State()["save"], stored);

  failing.Disk().FailWrites(SQLITE_FULL);
  // The key adds 1440 coins to the 5 at the start, which gives the save a change it cannot commit.
  game.GetEngine().GetInput().PressKey(qor::engine::Key::E);
  game.Frame();
  nlohmann::json save = probe.State()["save"];
  EXPECT_EQ(save["pending"], true);
  ASSERT_TRUE(save["error"].is_string()) << save;
  // SQLite's own text for SQLITE_FULL contains this word.
  EXPECT_NE(save["error"].get<std::string>().find("full"), std::string::npos) << save;
  EXPECT_EQ(probe.State()["store"]["Coins"], 5 + 1440) << "the game goes on with its values";

  // A healed disk is not enough: the first frame comes before the retry is due and leaves the
  // change pending, and the frame after the wait stores it.
  failing.Disk().Heal();
  game.Frame();
  EXPECT_EQ(probe.State()["save"]["pending"], true) << "tried again before its second was up";
  failing.WaitOutRetry();
  game.Frame();
  EXPECT_EQ(probe.State()["save"], stored);
}

}  // namespace
