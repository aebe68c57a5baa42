// The battle controller on the real scene: starting a battle, the outcome check after each death,
// the stage-cleared and defeat sequences, and delayed actions.

#include <gtest/gtest.h>

#include <cmath>

#include "core/save_keys.h"
#include "level/battle_world.h"
#include "screens/result_screen.h"
#include "units/follow_camera.h"
#include "units/unit_names.h"

namespace {

namespace engine = qor::engine;
using Qor::Fighter;
using test::Enemies;
using test::Players;
namespace Keys = Qor::SaveKeys;

// The timing checks below allow 1.01 of this, about 16.8 ms: an action may land one whole frame
// late, and the extra hundredth absorbs rounding.
constexpr double kControllerFrame = 1.0 / 60.0;

// Looks the camera up anew on each call, so the answer stays right after a test swaps its world. A
// FollowCamera must be registered, because the result is dereferenced directly.
engine::Vec3 CameraOffset() { return Qor::SceneServices::Find<Qor::FollowCamera>()->Offset(); }
// Height is left out, so (0, 5, 0) and (3, 0, 4) are 5 apart.
float FlatDistance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class BattleControllerTest : public ::testing::Test {
 protected:
  void Use(test::Stored stored) {
    // The old world must go first. Assigning alone would build the new one while the old still
    // lived, and helpers such as CameraOffset find their objects without naming a world.
    world.reset();
    world = test::WorldWith(stored);
  }
  bool Shown(const char* name) { return world->Shown(name); }
  // As the player does: the start button acts in the next frame and hides the menu.
  void Start() { ASSERT_EQ(world->Press("StartBattleButton"), engine::PressOutcome::Pressed); }
  void Advance(double s) { world->Advance(s); }
  std::unique_ptr<test::TestWorld> world = std::make_unique<test::TestWorld>();
};

TEST_F(BattleControllerTest, StartReleasesEveryUnitAndRefersToTheLiveLists) {
  Qor::BattleController& battle = test::Battle();
  const int clicks = battle.clickSound->playCount;
  battle.StartBattle();
  EXPECT_EQ(battle.clickSound->playCount, clicks + 1);
  // Addresses are compared, not contents: the battle must hold the stage's and the army's own
  // lists, so that units removed later vanish from its view too.
  EXPECT_EQ(battle.EnemiesInBattle(), &test::CurrentStage().Enemies());
  EXPECT_EQ(battle.ArmyInBattle(), &test::Army().Units());
  for (Fighter* u : Enemies()) {
    EXPECT_FALSE(u->IsHolding());
    EXPECT_TRUE(u->Target());
  }
  for (Fighter* u : Players()) {
    EXPECT_FALSE(u->IsHolding());
    EXPECT_TRUE(u->Target());
  }
  // The next stage's enemies stay where they are.
  for (Fighter* u : test::Units(test::Stages().Stages()[1]->Enemies())) EXPECT_TRUE(u->IsHolding());
}

TEST_F(BattleControllerTest, ClearedStageWalksTheArmyOnThenMovesTheCameraThenRespawns) {
  Start();
  Advance(0.5);
  const std::vector<Fighter*> walkers = Players();
  // A Ref turns false once its unit is destroyed, which the check after the respawn relies on. The
  // raw pointers in `walkers` cannot tell, so they must not be followed by then.
  const engine::Ref<Fighter> firstWalker(walkers[0]);
  test::Kill(*walkers[1]);  // one unit is lost in the battle; the respawn brings it back
  const engine::Vec3 cameraBefore = CameraOffset();
  test::KillAll(Enemies());
  // No frame runs between the kills and the checks below, so the stage change, its save and the
  // holding army must all come from within the last death.
  const double clearedAt = world->Now();
  ASSERT_EQ(test::Stages().CurrentStageIndex(), 1);
  EXPECT_EQ(world->Save().GetInt(Keys::kCurrentStage, -1), 1);
  Qor::Stage& next = test::CurrentStage();
  for (Fighter* u : Players()) {
    EXPECT_TRUE(u->IsHolding());
    EXPECT_FALSE(u->Target());
  }
  // Two warriors started and one was killed, so one survivor walks on.
  EXPECT_EQ(test::Battle().UnitsMovedOn(), 1);
  Advance(0.6);
  EXPECT_EQ(walkers[0]->navAgent->Destination(), next.PlayerPoint(0)->Position());

  // Until stops at the first frame where the condition holds, so Now() then gives the moment of
  // the move to within a frame.
  ASSERT_TRUE(world->Until([&] { return CameraOffset().z != cameraBefore.z; }, 3));
  EXPECT_NEAR(world->Now() - clearedAt, 1.5, 1.01 * kControllerFrame) << "the camera moves on 1.5 s after the kill";
  // Compared exactly in the frame where z first changed, so the offset must jump to its new value
  // at once, not glide there.
  EXPECT_EQ(CameraOffset(), (engine::Vec3{-3.75f, 13.0f, 7.0f}));
  EXPECT_FALSE(Shown("Menu"));

  ASSERT_TRUE(world->Until([&] { return Shown("Menu"); }, 6));
  EXPECT_NEAR(world->Now() - clearedAt, 6.0, 1.01 * kControllerFrame) << "the army is back and the menu up 6 s after the kill";
  EXPECT_FALSE(firstWalker) << "the old units are gone";
  ASSERT_EQ(Players().size(), 2u) << "full strength again";
  world->GetGame().Frame();  // the new units start
  for (int i = 0; i < 2; ++i) {
    Fighter& u = *Players()[i];
    EXPECT_LT(FlatDistance(u.GetTransform().Position(), next.PlayerPoint(i)->Position()), 0.05f);
    EXPECT_EQ(u.Health(), u.MaxHealth());
    EXPECT_TRUE(u.IsHolding());
  }
}

TEST_F(BattleControllerTest, LastOrdinaryStageLeadsToTheFinalStageNotToVictory) {
  // The fixture's third level has three ordinary stages and a boss; the army stands on the third.
  world.reset();
  // Both stored numbers count from zero: two completed levels put the player on the third level,
  // and stage 2 is its third stage.
  world = std::make_unique<test::ProgressWorld>(test::StoredValues{{Keys::kCompletedLevels, 2}, {Keys::kCurrentStage, 2}},
                                                "valid.json");
  Start();
  test::KillAll(Enemies());
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 3);
  EXPECT_FALSE(Shown("Victory"));
  Advance(6.1);
  EXPECT_TRUE(Shown("Menu"));
  // The camera stands one stage step further for each stage index, here three steps past the march
  // view.
  EXPECT_EQ(CameraOffset().z, 3 * Qor::FollowCamera::kStageStep + Qor::FollowCamera::kMarchView.z);
  bool boss = false;
  for (Fighter* u : Enemies()) boss = boss || u->isBoss;
  EXPECT_TRUE(boss) << "the final stage with its boss is the current one";
}

TEST_F(BattleControllerTest, FinalStageClearedCheersAndShowsVictoryAtOnce) {
  Use({{Keys::kCurrentStage, 1}});
  Start();
  Advance(0.3);
  const engine::Vec3 at = Players()[0]->GetTransform().Position();
  test::KillAll(Enemies());
  EXPECT_TRUE(Shown("Victory"));
  EXPECT_FALSE(world->Save().Has(Keys::kCurrentStage)) << "showing the victory deletes the stored stage";
  for (Fighter* u : Players()) {
    EXPECT_EQ(u->bodyAnimator->CurrentState(), Qor::UnitNames::kCheerState);
    EXPECT_FALSE(u->Target());
  }
  // Seven seconds outlast the six after which an ordinary cleared stage brings the menu back, so
  // its absence now means that no respawn was scheduled.
  Advance(7);
  EXPECT_FALSE(Shown("Menu")) << "no walk, no respawn";
  EXPECT_LT(FlatDistance(Players()[0]->GetTransform().Position(), at), 0.3f);
}

TEST_F(BattleControllerTest, WipedOutArmyStopsTheEnemiesAndDefeatFollowsAfterPointEight) {
  Use({{Keys::kCompletedLevels, 4}, {Keys::kCurrentStage, 1}});
  Start();
  Advance(0.3);
  test::KillAll(Players());
  const double lostAt = world->Now();
  for (Fighter* u : Enemies()) {
    EXPECT_TRUE(u->IsHolding());
    EXPECT_EQ(u->bodyAnimator->CurrentState(), Qor::UnitNames::kCheerState);
    EXPECT_EQ(u->navAgent->Velocity().SqrLength(), 0.0f);
  }
  EXPECT_FALSE(Shown("Defeat"));
  ASSERT_TRUE(world->Until([&] { return Shown("Defeat"); }, 2));
  EXPECT_NEAR(world->Now() - lostAt, 0.8, 1.01 * kControllerFrame);
  // The fallback of -1 keeps a missing key from passing as stage 1.
  EXPECT_EQ(world->Save().GetInt(Keys::kCurrentStage, -1), 1) << "the stage where the army fell stays";
}

TEST_F(BattleControllerTest, OnlyTheFirstDecisionCounts) {
  Start();
  // Both sides empty at one check: the stage counts as cleared.
  for (Fighter* u : Players()) test::Army().RemoveUnit(u);
  const std::vector<Fighter*> enemies = Enemies();
  // RemoveUnit takes units out without a death, so no outcome is checked yet. Enemy 0 stays
  // behind, and killing it triggers the one check, which then finds both lists empty.
  for (size_t i = 1; i < enemies.size(); ++i) test::CurrentStage().RemoveUnit(enemies[i]);
  test::Kill(*enemies[0]);
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 1);
  // Longer than the 0.8 s defeat delay, so a defeat wrongly scheduled beside the cleared stage
  // would show by now.
  Advance(1);
  EXPECT_FALSE(Shown("Defeat"));
  // A death after the decision changes nothing.
  Fighter& late = *test::Units(test::Stages().Stages()[1]->Enemies())[0];
  // This enemy belongs to stage 1, which is now current, but no new battle has started, so its
  // death must not advance the index again.
  test::Kill(late);
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 1);
  Advance(6);
  EXPECT_FALSE(Shown("Defeat"));
  EXPECT_FALSE(Shown("Victory"));
}

TEST_F(BattleControllerTest, NextStartAllowsANewDecision) {
  Start();
  test::KillAll(Enemies());
  Advance(6.1);
  ASSERT_TRUE(Shown("Menu"));
  test::Battle().StartBattle();
  // Starting must clear the earlier decision; if it stayed set, the kills below would be ignored
  // as late deaths and no victory would show.
  EXPECT_FALSE(test::Battle().OutcomeDecided());
  test::KillAll(Enemies());
  EXPECT_TRUE(Shown("Victory")) << "stage 1 is the first level's final stage";
}

TEST_F(BattleControllerTest, EmptyArmyIsDecidedAtTheStart) {
  // Without this the battle would never end: outcomes are otherwise checked only at a death.
  Use({{Keys::kWarriorCount, 0}});
  ASSERT_TRUE(Players().empty());
  test::Battle().StartBattle();
  EXPECT_TRUE(test::Battle().OutcomeDecided());
  // Just past the 0.8 s between a lost battle and the defeat screen.
  Advance(0.85);
  EXPECT_TRUE(Shown("Defeat"));
}

TEST_F(BattleControllerTest, RunAfterActsOnceAfterItsDelayUnlessTheSceneReloads) {
  int calls = 0;
  test::Battle().RunAfter(0.5f, [&] { ++calls; });
  Advance(0.48);
  EXPECT_EQ(calls, 0);
  // Brings the total to 0.51 s, just over the delay, after 0.48 s fell just short.
  Advance(0.03);
  EXPECT_EQ(calls, 1);
  Advance(2);
  EXPECT_EQ(calls, 1);

  test::Battle().RunAfter(0.5f, [&] { ++calls; });
  // The reload comes while the action is still pending. The second that follows covers its 0.5 s
  // delay, so a surviving action would raise the count to 2.
  world->GetEngine().LoadScene(0);
  Advance(1);
  EXPECT_EQ(calls, 1) << "the reload ended it";
}

}  // namespace
