// Stages that are not being fought sleep: their enemies cost nothing until the army reaches the
// stage or a unit touches one, the bodies sleep where they fell, and none of it changes a game.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/campaign.h"
#include "app/game.h"
#include "core/save_keys.h"
#include "level/battle_world.h"

namespace {

namespace engine = qor::engine;
using Qor::Fighter;
namespace Keys = Qor::SaveKeys;

bool Sleeping(const Fighter& unit) { return unit.IsSleeping() && unit.navAgent->IsSleeping(); }

class SleepingStagesTest : public ::testing::Test {
 protected:
  void TearDown() override { engine::Scene::AllowSleeping(true); }
  std::vector<Fighter*> StageEnemies(int stage) { return test::Units(test::Stages().Stages()[stage]->Enemies()); }
};

TEST_F(SleepingStagesTest, OnlyTheCurrentStageIsAwakeAndTheNextWakesWhenTheArmyMovesOn) {
  // The first level of the catalogue with a stage beyond the one the army moves on to: two
  // ordinary stages or more, then the final one.
  const int32_t level = [] {
    test::TestWorld probe;
    const auto& levels = test::Stages().levels;
    for (size_t i = 0; i < levels.size(); ++i)
      if (levels[i].stages.size() >= 2) return static_cast<int32_t>(i);
    return int32_t{-1};
  }();
  ASSERT_GE(level, 0) << "the catalogue has no level of three stages or more";
  auto world = test::WorldWith({{Keys::kCompletedLevels, level}});
  world->Advance(0.1);
  ASSERT_EQ(test::Stages().LevelIndex(), level);
  const int stages = static_cast<int>(test::Stages().Stages().size());
  ASSERT_GE(stages, 3);
  for (int stage = 0; stage < stages; ++stage)
    for (Fighter* enemy : StageEnemies(stage)) EXPECT_EQ(Sleeping(*enemy), stage != 0) << "stage " << stage;
  for (Fighter* unit : test::Players()) EXPECT_FALSE(unit->IsSleeping());

  ASSERT_EQ(world->Press("StartBattleButton"), engine::PressOutcome::Pressed);
  const std::vector<Fighter*> first = StageEnemies(0);
  test::KillAll(first);
  for (Fighter* body : first) EXPECT_TRUE(body->IsSleeping()) << "a body sleeps where it fell";
  ASSERT_EQ(test::Stages().CurrentStageIndex(), 1);
  for (Fighter* enemy : StageEnemies(1)) EXPECT_FALSE(Sleeping(*enemy)) << "the stage the army moves on to";
  for (int stage = 2; stage < stages; ++stage)
    for (Fighter* enemy : StageEnemies(stage)) EXPECT_TRUE(Sleeping(*enemy)) << "stage " << stage;
}

// A unit of the army put beside an enemy of the next stage touches it: the enemy wakes and the
// two engage each other, as they do when nothing sleeps.
TEST_F(SleepingStagesTest, AUnitThatTouchesASleepingEnemyWakesItAndTheyEngage) {
  for (const bool sleeping : {false, true}) {
    SCOPED_TRACE(sleeping ? "sleeping on" : "sleeping off");
    engine::Scene::AllowSleeping(sleeping);
    auto world = test::WorldWith({});
    world->Advance(0.1);
    Fighter& enemy = *StageEnemies(1).front();
    ASSERT_EQ(Sleeping(enemy), sleeping);
    Fighter& unit = *test::Players().front();
    test::Teleport(unit, enemy.GetTransform().Position() + engine::Vec3{0, 0, -0.9f});
    world->Advance(0.1);
    EXPECT_FALSE(enemy.IsSleeping());
    EXPECT_TRUE(enemy.IsAttacking());
    EXPECT_EQ(enemy.TargetUnit(), &unit);
    EXPECT_EQ(unit.TargetUnit(), &enemy);
    world->Advance(1.0);
    EXPECT_LT(unit.Health(), unit.MaxHealth()) << "the woken enemy strikes";
  }
}

// Campaigns of a few levels with sleeping on and off play alike, to the last game second.
TEST_F(SleepingStagesTest, ACampaignPlaysTheSameWithStagesAsleep) {
  Qor::App::CampaignSummary summaries[2];
  for (int run = 0; run < 2; ++run) {
    engine::Scene::AllowSleeping(run == 1);
    Qor::GameOptions options;
    options.seed = 3;
    auto started = Qor::Game::Start(options);
    ASSERT_TRUE(started.game) << started.error;
    summaries[run] = Qor::App::Campaign(*started.game).Play(6);
    ASSERT_TRUE(summaries[run].error.empty()) << summaries[run].error;
  }
  EXPECT_EQ(summaries[0], summaries[1]) << Qor::App::SummaryText(summaries[0], 0) << "\n"
                                        << Qor::App::SummaryText(summaries[1], 0);
  EXPECT_GT(summaries[1].stagesCleared, 0) << "stages woke as the army reached them";
}

}  // namespace
