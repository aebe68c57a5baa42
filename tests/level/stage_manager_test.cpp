/*
 * Loads the scene on chosen progress and checks what the stage manager builds from it: the row of
 * stages, the enemies on their points, and the level, stage and look in use. The layout tests
 * mostly use a small fixture catalogue whose levels have known counts, while the progress tests
 * vary the save and follow one stage index through the army's places, the camera offset and the
 * strip's colours. The last test builds its own engine, because it needs a look that cannot be
 * walked on and has to change looks between two loads.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "content/catalogue.h"
#include "content/stage_templates.h"
#include "content/table_rows.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/player_army.h"
#include "level/progress_world.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/engine.h"
#include "platform/memory_save_store.h"
#include "platform/nav_agent.h"
#include "screens/result_screen.h"
#include "screens/stage_strip.h"
#include "units/enemy_marker.h"
#include "units/fighter.h"
#include "units/follow_camera.h"

namespace {

using qor::engine::Vec3;
using test::ProgressWorld;
namespace Keys = Qor::SaveKeys;

// Looks the manager up at each call, so code that loads the scene again gets the new scene's
// manager by calling this again. A missing manager throws with a message instead of being
// dereferenced as null.
Qor::StageManager& Stages() {
  Qor::StageManager* stages = Qor::SceneServices::Find<Qor::StageManager>();
  if (!stages) throw std::runtime_error("no stage manager in the scene");
  return *stages;
}

// Compares each axis on its own, so a failure shows which one is off. A tolerance of 0 asks for
// exact equality, as the camera checks do.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

using test::kThreeStageLevel;

TEST(StageLayout, ThreeOrdinaryStagesInARowAtTheStageSpacingWithFourStripIcons) {
  ProgressWorld world({{Keys::kCompletedLevels, kThreeStageLevel}});
  Qor::StageManager& stages = Stages();
  EXPECT_EQ(stages.LevelIndex(), kThreeStageLevel);
  ASSERT_EQ(stages.OrdinaryStageCount(), 3);
  ASSERT_EQ(stages.Stages().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const float expectedZ = static_cast<float>(i) * Qor::StageManager::kStageSpacing;
    Qor::Stage* item = stages.Stages()[i].Get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(&item->GetTransform().Parent()->Object(), &stages.Object());
    EXPECT_FLOAT_EQ(item->GetTransform().LocalPosition().z, expectedZ);
    EXPECT_EQ(item->GetTransform().LocalPosition().x, 0.0f);
  }
  EXPECT_EQ(stages.Stages()[3]->Object().Name(), "FinalStage");
  auto* strip = world.GetScene().FindActive<Qor::StageStrip>();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->Icons().size(), 4u);
  // Every stage is filled, with the counts of the catalogue.
  const Qor::LevelPlan& level = stages.Plan();
  // Ordinary stages take their counts from the plan's stage list. The final stage has its own
  // fields, and a boss adds one enemy there.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(stages.Stages()[i]->Enemies().Count(),
              level.stages[i].warriors + level.stages[i].archers);
  EXPECT_EQ(stages.Stages()[3]->Enemies().Count(),
            level.finalWarriors + level.finalArchers + (level.boss ? 1 : 0));
  // The rewards reach the result screen.
  Qor::ResultScreen* ui = Qor::SceneServices::Find<Qor::ResultScreen>();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->WinReward(), level.rewardWin);
  EXPECT_EQ(ui->LoseReward(), level.rewardLose);
}

// Nothing is stored, so this is the first level of the fixture, at index 0. Its single stage is
// both the current one and the final one.
TEST(StageLayout, ALevelWithoutOrdinaryStagesLaysOutOnlyTheFinalOneAndClearingItWins) {
  ProgressWorld world({}, "valid.json");
  Qor::StageManager& stages = Stages();
  ASSERT_EQ(stages.OrdinaryStageCount(), 0);
  ASSERT_EQ(stages.Stages().size(), 1u);
  EXPECT_EQ(stages.Stages()[0]->GetTransform().LocalPosition().z, 0.0f);
  EXPECT_EQ(stages.CurrentStage(), stages.Stages()[0].Get());
  EXPECT_EQ(world.GetScene().FindActive<Qor::StageStrip>()->Icons().size(), 1u);
  // AdvanceStage returns whether another stage is left to fight. The index still moves on after
  // the final stage, so the save holds 1, one past the only stage.
  EXPECT_FALSE(stages.AdvanceStage());
  world.Advance(0.1);
  EXPECT_EQ(world.Save().GetInt(Keys::kCurrentStage, -1), 1);
}

TEST(StageLayout, EnemiesStandOnTheirSpawnPointsInOrderFacingThePlayer) {
  // Second fixture level: one stage of 2 warriors and 3 archers, a final of 1 and 1 without boss.
  ProgressWorld world({{Keys::kCompletedLevels, 1}}, "valid.json");
  Qor::StageManager& stages = Stages();
  ASSERT_EQ(stages.Stages().size(), 2u);
  Qor::Stage& stage = *stages.Stages()[0].Get();
  ASSERT_EQ(stage.Enemies().Count(), 5);
  EXPECT_EQ(stage.EnemiesPlaced(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("enemy " + std::to_string(i));
    Qor::Fighter* unit = stage.Enemies()[i];
    ASSERT_NE(unit, nullptr);
    // Warriors are placed before archers: with 2 and 3 of them, indexes 0 and 1 are warriors and 2
    // to 4 are archers.
    EXPECT_EQ(test::IsArcher(*unit), i >= 2);
    EXPECT_NE(unit->Object().GetComponent<Qor::EnemyMarker>(), nullptr);
    EXPECT_EQ(unit->GetTransform().Parent(), nullptr) << "units stand at the top of the scene";
    const Vec3 point = stage.enemyPoints[i]->Position();
    EXPECT_NEAR(unit->GetTransform().Position().x, point.x, 0.05f);
    EXPECT_NEAR(unit->GetTransform().Position().z, point.z, 0.05f);
    // Turned half a turn about the vertical: forward is -Z.
    ExpectNear(unit->GetTransform().Rotation().Rotate({0, 0, 1}), {0, 0, -1}, 1e-4f, "faces the player");
  }
  Qor::Stage& final = *stages.Stages()[1].Get();
  ASSERT_EQ(final.Enemies().Count(), 2);
  EXPECT_EQ(final.EnemiesPlaced(), 2) << "no boss, so the boss point is not used";
  for (Qor::Fighter* unit : {final.Enemies()[0], final.Enemies()[1]}) EXPECT_FALSE(unit->isBoss);
}

TEST(StageLayout, TheBossComesLastOnItsOwnPoint) {
  // Third fixture level: a final of 2 warriors, 2 archers and the boss.
  ProgressWorld world({{Keys::kCompletedLevels, 2}}, "valid.json");
  Qor::Stage& final = *Stages().Stages().back().Get();
  ASSERT_EQ(final.Enemies().Count(), 5);
  // The 2 warriors and 2 archers take indexes 0 to 3, which leaves 4 for the boss.
  Qor::Fighter* boss = final.Enemies()[4];
  ASSERT_NE(boss, nullptr);
  EXPECT_TRUE(boss->isBoss);
  ASSERT_TRUE(final.bossPoint);
  EXPECT_NEAR(boss->GetTransform().Position().x, final.bossPoint->Position().x, 0.05f);
  EXPECT_NEAR(boss->GetTransform().Position().z, final.bossPoint->Position().z, 0.05f);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(final.Enemies()[i]->isBoss);
}

TEST(StageLayout, RandomUnitAndRemoveUnitWorkOnTheLivingEnemies) {
  ProgressWorld world({{Keys::kCompletedLevels, 1}}, "valid.json");
  Qor::Stage& stage = *Stages().Stages()[0].Get();
  std::set<Qor::Fighter*> picked;
  // If the draws are even, the chance of missing a given one of the five enemies 200 times is 0.8
  // to the power 200, about 4e-20, so a failure here points at the picking and not at bad luck.
  for (int i = 0; i < 200; ++i) picked.insert(stage.RandomUnit());
  EXPECT_EQ(picked.size(), 5u) << "every enemy can be picked";
  EXPECT_EQ(picked.count(nullptr), 0u);
  Qor::Fighter* first = stage.Enemies()[0];
  // An enemy of the next stage is not in this stage's list, so removing it must leave all 5 in
  // place.
  Qor::Fighter* stranger = Stages().Stages()[1]->Enemies()[0];
  stage.RemoveUnit(stranger);
  EXPECT_EQ(stage.Enemies().Count(), 5);
  stage.RemoveUnit(first);
  EXPECT_EQ(stage.Enemies().Count(), 4);
  EXPECT_FALSE(stage.Enemies().Contains(first));
  while (!stage.Enemies().Empty()) stage.RemoveUnit(stage.Enemies()[0]);
  // An emptied stage gives null, so callers have to check the result before using it.
  EXPECT_EQ(stage.RandomUnit(), nullptr);
}

TEST(LevelChoice, OnceEveryLevelIsWonEachLoadDrawsALevelFromTheEighteenthOn) {
  // The probe world is destroyed when the lambda returns, before the worlds below are started.
  const int32_t count = [] {
    ProgressWorld probe({});
    return static_cast<int32_t>(Stages().levels.size());
  }();
  // The three values are the first count with no level left to play in order, the one after it,
  // and the largest, where adding to the count would overflow.
  for (int32_t completed : {count, count + 1, INT_MAX}) {
    SCOPED_TRACE(completed);
    ProgressWorld world({{Keys::kCompletedLevels, completed}});
    std::set<int32_t> drawn;
    for (int load = 0; load < 12; ++load) {
      const int32_t index = Stages().LevelIndex();
      // Indexes start at 0, so 17 is the eighteenth level. Earlier ones must not come up again
      // once all are won.
      EXPECT_GE(index, 17);
      EXPECT_LT(index, count);
      EXPECT_EQ(Stages().Stages().size(), static_cast<size_t>(Stages().OrdinaryStageCount() + 1));
      drawn.insert(index);
      // LoadScene takes effect at the end of a frame, so a frame has to pass before the next turn
      // of the loop reads the new level.
      world.GetEngine().LoadScene(0);
      world.Advance(1.0 / 60.0);
    }
    EXPECT_GE(drawn.size(), 3u) << "the draw is made anew at every load";
  }
  // The boundary from below: with count - 1 levels won, the last index is still unplayed and must
  // be chosen without a draw.
  ProgressWorld last({{Keys::kCompletedLevels, count - 1}});
  EXPECT_EQ(Stages().LevelIndex(), count - 1) << "the last level is still played in order";
}

TEST(StoredProgress, ArmyResumesOnTheStoredStageWithItsCameraAndStrip) {
  // No warrior count is stored, so the default two stand beside the one stored archer, three units
  // in all.
  ProgressWorld world({{Keys::kCompletedLevels, kThreeStageLevel}, {Keys::kCurrentStage, 2}, {Keys::kArcherCount, 1}});
  Qor::StageManager& stages = Stages();
  EXPECT_EQ(stages.CurrentStageIndex(), 2);
  Qor::Stage* current = stages.CurrentStage();
  ASSERT_EQ(current, stages.Stages()[2].Get());
  Qor::PlayerArmy* army = Qor::SceneServices::Find<Qor::PlayerArmy>();
  ASSERT_NE(army, nullptr);
  ASSERT_EQ(army->Units().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const Vec3 place = current->PlayerPoint(i)->Position();
    const Vec3 at = army->Units()[i]->GetTransform().Position();
    EXPECT_NEAR(at.x, place.x, 0.05f);
    EXPECT_NEAR(at.z, place.z, 0.05f);
  }
  // The stage's distance along the row plus the place's own position within it, which shows that
  // the army stands on the third stage and not on the same place of the first.
  EXPECT_NEAR(army->Units()[0]->GetTransform().Position().z,
              2 * Qor::StageManager::kStageSpacing + current->playerPoints[0]->LocalPosition().z, 0.05f);

  Qor::FollowCamera* camera = Qor::SceneServices::Find<Qor::FollowCamera>();
  ASSERT_NE(camera, nullptr);
  // The offset grows by 23 in z for each stage from -13 on stage 0, so stage 2 gives 2 * 23 - 13 =
  // 33.
  ExpectNear(camera->Offset(), {-3.75f, 12, 33}, 0, "camera offset for stage 2");

  auto* strip = world.GetScene().FindActive<Qor::StageStrip>();
  ASSERT_EQ(strip->Icons().size(), 4u);
  EXPECT_EQ(strip->Icons()[0]->color, strip->passedColour);
  EXPECT_EQ(strip->Icons()[1]->color, strip->passedColour);
  EXPECT_EQ(strip->Icons()[2]->color, strip->currentColour);
  // A stage still ahead has neither the passed nor the current colour.
  EXPECT_NE(strip->Icons()[3]->color, strip->passedColour);
  EXPECT_NE(strip->Icons()[3]->color, strip->currentColour);

  // Advancing stores the stage and colours the strip on.
  EXPECT_TRUE(stages.AdvanceStage());
  EXPECT_EQ(strip->Icons()[2]->color, strip->passedColour);
  EXPECT_EQ(strip->Icons()[3]->color, strip->currentColour);
  // Indexes 0 to 3 are the stages, so this second advance leaves 4, one past the final. The strip
  // has no icon for 4, and its last icon stays as it was.
  EXPECT_FALSE(stages.AdvanceStage()) << "clearing the final stage wins";
  EXPECT_EQ(stages.CurrentStageIndex(), 4);
  EXPECT_EQ(strip->Icons()[3]->color, strip->currentColour) << "the final icon keeps the current colour";
  world.Advance(0.1);
  EXPECT_EQ(world.Save().GetInt(Keys::kCurrentStage, -1), 4);
}

TEST(StoredProgress, NewPlayerStartsOnTheFirstLevelFirstStageAndFirstLook) {
  ProgressWorld world({});
  Qor::StageManager& stages = Stages();
  EXPECT_EQ(stages.LevelIndex(), 0);
  EXPECT_EQ(stages.CurrentStageIndex(), 0);
  EXPECT_EQ(stages.Look(), 0);
  ExpectNear(Qor::SceneServices::Find<Qor::FollowCamera>()->Offset(), {-3.75f, 12, -13}, 0, "camera offset for stage 0");
  auto* strip = world.GetScene().FindActive<Qor::StageStrip>();
  EXPECT_EQ(strip->Icons()[0]->color, strip->currentColour);
  for (size_t i = 1; i < strip->Icons().size(); ++i) EXPECT_NE(strip->Icons()[i]->color, strip->currentColour);
}

TEST(StoredProgress, ALookTheRotationNeverWritesIsNotUsedEvenWhenTheCatalogueHasIt) {
  {
    // Look 2 is the highest that is accepted from the save, and it is used as stored.
    ProgressWorld world({{Keys::kStageSetIndex, 2}}, "four_looks.json");
    EXPECT_EQ(Stages().Look(), 2);
  }
  // The fixture does have a look 3, so falling back to 0 shows that the limit does not come from
  // the catalogue's size. The result screen holds its own rotation and has to reach the same
  // answer.
  ProgressWorld world({{Keys::kStageSetIndex, 3}}, "four_looks.json");
  EXPECT_EQ(Stages().Look(), 0);
  EXPECT_EQ(Qor::SceneServices::Find<Qor::ResultScreen>()->Rotation().Look(), 0) << "the result screen agrees";
}

// One stored save and what the scene must make of it. A key left out of `stored` takes its new
// player value, which is why most rows expect 2 warriors and 0 archers.
struct OutOfRange {
  const char* what;
  test::StoredValues stored;
  int32_t stageSetIndex;  // what the manager uses
  // Negative stages become 0, but a stage past the final one is kept as stored and not cut down.
  int32_t currentStage;
  // Negative counts become 0. Past the cap, warriors are served first and archers get the room
  // left: 30 and 30 give 30 warriors and kArmyCap - 30 archers.
  int32_t warriors, archers;
};

TEST(StoredProgress, ValuesTheGameNeverWritesStillGiveAPlayableScene) {
  const std::vector<OutOfRange> cases = {
      {"look past the last", {{Keys::kStageSetIndex, 3}}, 0, 0, 2, 0},
      {"negative look", {{Keys::kStageSetIndex, -1}}, 0, 0, 2, 0},
      {"largest look", {{Keys::kStageSetIndex, INT_MAX}}, 0, 0, 2, 0},
      {"negative stage", {{Keys::kCurrentStage, -4}}, 0, 0, 2, 0},
      {"smallest stage", {{Keys::kCurrentStage, INT_MIN}}, 0, 0, 2, 0},
      {"stage far past the final", {{Keys::kCurrentStage, 1000000}}, 0, 1000000, 2, 0},
      {"largest stage", {{Keys::kCurrentStage, INT_MAX}}, 0, INT_MAX, 2, 0},
      {"negative levels won", {{Keys::kCompletedLevels, -2}}, 0, 0, 2, 0},
      {"smallest levels won", {{Keys::kCompletedLevels, INT_MIN}}, 0, 0, 2, 0},
      {"negative warriors", {{Keys::kWarriorCount, -3}}, 0, 0, 0, 0},
      {"negative archers", {{Keys::kArcherCount, -1}}, 0, 0, 2, 0},
      {"stored zero warriors", {{Keys::kWarriorCount, 0}}, 0, 0, 0, 0},
      {"too many warriors", {{Keys::kWarriorCount, INT_MAX}}, 0, 0, Qor::kArmyCap, 0},
      {"too many archers", {{Keys::kArcherCount, 60}}, 0, 0, 2, Qor::kArmyCap - 2},
      {"an army past the cap", {{Keys::kWarriorCount, 30}, {Keys::kArcherCount, 30}}, 0, 0, 30, Qor::kArmyCap - 30},
  };
  for (const OutOfRange& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressWorld world(c.stored);
    Qor::StageManager& stages = Stages();
    EXPECT_EQ(stages.Look(), c.stageSetIndex);
    EXPECT_EQ(stages.CurrentStageIndex(), c.currentStage);
    EXPECT_GE(stages.LevelIndex(), 0);
    EXPECT_EQ(stages.Stages().size(), static_cast<size_t>(stages.OrdinaryStageCount() + 1));
    ASSERT_NE(stages.CurrentStage(), nullptr);
    // With an index past the end there is no stage of that number, so the final stage stands in as
    // the current one.
    if (c.currentStage > stages.OrdinaryStageCount()) {
      EXPECT_EQ(stages.CurrentStage(), stages.Stages().back().Get());
    }
    const Vec3 offset = Qor::SceneServices::Find<Qor::FollowCamera>()->Offset();
    EXPECT_TRUE(std::isfinite(offset.z));
    // Widening the index to 64 bits first keeps INT_MAX times the step from overflowing. The
    // comparison allows for float rounding, since offsets this large cannot all be held exactly.
    EXPECT_FLOAT_EQ(offset.z, static_cast<float>(static_cast<int64_t>(c.currentStage) * Qor::FollowCamera::kStageStep) +
                                  Qor::FollowCamera::kMenuView.z);
    Qor::PlayerArmy& army = *Qor::SceneServices::Find<Qor::PlayerArmy>();
    EXPECT_EQ(army.Count(test::kWarriorKind), c.warriors);
    EXPECT_EQ(army.Count(test::kArcherKind), c.archers);
    EXPECT_EQ(army.FieldedUnits(), c.warriors + c.archers);
    EXPECT_EQ(army.Units().Count(), c.warriors + c.archers);
    // The battle can be played.
    world.Advance(0.5);
    // Clearing the stage moves on, or wins once the army stands on the final stage or past it.
    EXPECT_EQ(stages.AdvanceStage(), c.currentStage < stages.OrdinaryStageCount());
    // At INT_MAX, adding one would turn the index negative and send the player back, so it may
    // stay but not drop.
    EXPECT_GE(stages.CurrentStageIndex(), c.currentStage) << "never wraps around";
    // The rows with zero or negative warriors have no archers either, so they field nobody and the
    // battle is not started for them.
    if (army.Units().Count() > 0) {
      EXPECT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Pressed);
      world.Advance(3.0);
      EXPECT_FALSE(world.Shown("Menu"));
    }
  }
}

}  // namespace

// A look whose obstacles cover all the ground, past the catalogue's check (which refuses it at
// load): the level on it cannot be baked, so nobody could walk and its battle would never end.
TEST(StageLayout, ALevelWhoseBakeFailsHaltsTheGameNamingTheLookAfterTheFrameIsSaved) {
  namespace eng = qor::engine;
  // A look with no obstacles. The flooded one is a copy that differs in its name and its single
  // obstacle, so the obstacle is what makes the second bake fail.
  Qor::Content::StageLook open;
  open.name = "open";
  open.enemyPoints = open.finalEnemyPoints = 10;
  open.playerPlaces = Qor::kArmyCap;
  Qor::Content::StageLook flooded = open;
  flooded.name = "flooded";
  flooded.obstacles = {{0, 0, 40, Qor::StageManager::kStageSpacing, 2}};
  Qor::LevelPlan level;
  // No ordinary stages and one warrior make the smallest level: a single final stage.
  level.finalWarriors = 1;
  // The scene builder below captures this pointer by reference and reads it at each load, so
  // pointing it elsewhere changes the look of the next scene. It is declared before the engine and
  // so outlives it.
  const Qor::Content::StageLook* look = &open;
  auto save = std::make_shared<eng::MemorySaveStore>();
  eng::Engine engine(save, {[&](eng::Scene& scene) {
                       eng::GameObject& object = scene.CreateObject("Stages");
                       object.AddComponent<eng::NavSurface>().settings = Qor::Content::StageBakeSettings();
                       auto& stages = object.AddComponent<Qor::StageManager>();
                       stages.lookTemplates = {Qor::Content::MakeLookTemplates(*look)};
                       stages.levels = {level};
                     }});
  // The first load must succeed on the open look, otherwise the halt checked later could come from
  // the setup itself.
  engine.LoadSceneNow(0);
  ASSERT_FALSE(engine.Halted()) << engine.HaltReason();

  // The next load, at the end of a frame, lays the level out on the flooded look.
  look = &flooded;
  // Written before the frame that halts, so the check on the committed values shows that this
  // frame still saved its writes.
  save->SetInt(Keys::kCoins, 77);
  engine.LoadScene(0);
  const double before = engine.GetTime().time;
  engine.Tick(1.0 / 60);
  ASSERT_TRUE(engine.Halted());
  // The message counts levels from 1, so index 0 reads as level 1, and it ends with the reason
  // given by the bake.
  EXPECT_EQ(engine.HaltReason(),
            "level 1 on stage look 'flooded' cannot be laid out: its navigation bake failed: no walkable polygon: is any "
            "ground marked walkable and wider than the agent?");
  EXPECT_EQ(save->Committed().at(Keys::kCoins), 77) << "the halted frame's writes reach the save";
  const double halted = engine.GetTime().time;
  // The halting frame still moves the clock on. The time taken after it is the mark that the next
  // tick must leave unchanged.
  EXPECT_GT(halted, before);
  engine.Tick(1.0 / 60);
  EXPECT_EQ(engine.GetTime().time, halted) << "frames after the halt do nothing";
}
