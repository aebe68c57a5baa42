/*
 * Plays a new game's first stage from the start button until the menu returns or the defeat panel
 * shows. Either screen ends the wait, so the stage number checked last is what demands a cleared
 * stage: it must have moved from 0 to 1.
 */
#include <gtest/gtest.h>

#include "core/scene_services.h"
#include "level/battle_controller.h"
#include "level/player_army.h"
#include "level/stages_manager.h"
#include "level/stage_item.h"
#include "platform/nav_agent.h"
#include "flows/test_world.h"

namespace {

TEST(FirstLevelFlow, StartButtonLeadsToTheNextStage) {
  test::TestWorld world;
  world.Advance(0.5);
  EXPECT_TRUE(world.Shown("Menu"));
  EXPECT_EQ(world.Text("LevelLabel"), "Level 1");
  auto* army = Qor::SceneServices::PlayerArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_EQ(army->PlayerWarriors.Count(), 2);
  // Printed before the press, while the stage still has its starting enemies; nothing on this line
  // is asserted.
  auto* st0 = Qor::SceneServices::QorStagesManager(); printf("stage items %zu enemies %d nav %p\n", st0->stageItems.size(), st0->CurrentStageItem()->Enemys.Count(), (void*)st0->_navSurface.Get()->Mesh());
  EXPECT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Pressed);
  EXPECT_FALSE(world.Shown("Menu"));
  ASSERT_TRUE(world.Until([&] { return world.Shown("Menu") || world.Shown("Defeat"); }, 120));
  auto* stages = Qor::SceneServices::QorStagesManager();
  ASSERT_NE(stages, nullptr); printf("t=%f menu %d defeat %d\n", world.Now(), world.Shown("Menu"), world.Shown("Defeat"));
  EXPECT_EQ(stages->CurrentStage, 1);
}

}  // namespace
