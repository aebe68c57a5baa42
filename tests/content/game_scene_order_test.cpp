#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/progress_world.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/nav_agent.h"
#include "screens/main_menu.h"
#include "screens/result_screen.h"
#include "screens/stage_strip.h"
#include "units/follow_camera.h"

namespace {

namespace engine = qor::engine;

// Creation index of the object that carries a T, which is also its waking order; -1 if none.
template <class T>
int CreatedAt(const engine::Scene& scene) {
  int found = -1, count = 0;
  for (size_t i = 0; i < scene.Objects().size(); ++i) {
    const engine::GameObject& object = *scene.Objects()[i];
    if (object.GetComponent<T>() && object.ActiveInScene()) {
      if (found < 0) found = static_cast<int>(i);
      ++count;
    }
  }
  EXPECT_LE(count, 1) << "one active " << typeid(T).name() << " in the scene";
  return found;
}

TEST(GameSceneRecipe, ServicesAreCreatedInTheOrderTheStageManagerReliesOn) {
  test::TestWorld world;
  const engine::Scene& scene = world.GetScene();
  const int stages = CreatedAt<Qor::StageManager>(scene);
  ASSERT_GE(stages, 0);
  const int counter = CreatedAt<Qor::LevelCounter>(scene);
  const int camera = CreatedAt<Qor::FollowCamera>(scene);
  const int strip = CreatedAt<Qor::StageStrip>(scene);
  const int result = CreatedAt<Qor::ResultScreen>(scene);
  const int battle = CreatedAt<Qor::BattleController>(scene);
  const int wallet = CreatedAt<Qor::Wallet>(scene);
  const int army = CreatedAt<Qor::PlayerArmy>(scene);
  for (int at : {counter, camera, strip, result, battle, wallet, army}) EXPECT_GE(at, 0);
  EXPECT_LT(counter, stages) << "the level counter must wake before the stage manager is enabled";
  EXPECT_LT(camera, stages) << "the camera must be in the scene when the stage manager wakes";
  EXPECT_LT(strip, stages) << "the strip must be in the scene when the stage manager wakes";
  EXPECT_LT(result, stages) << "the result screen must be in the scene when the stage manager is enabled";
  EXPECT_LT(battle, stages) << "the enemy templates come from the battle controller";
  EXPECT_LT(wallet, result) << "the wallet exists before its listeners";
  EXPECT_GT(army, stages) << "the army stands on the stages the manager laid out";
  // The surface sits on the manager's own object, enabled before the manager builds.
  const engine::GameObject& manager = *scene.Objects()[stages];
  EXPECT_NE(manager.GetComponent<engine::NavSurface>(), nullptr);
}

TEST(GameSceneRecipe, WhenTheStageManagerBuildsEverythingItNeedsHasAlreadyWoken) {
  // Each of these results needs one neighbour to be ready at the right moment of the load: the
  // level comes from the counter, the offset goes to the camera, the icons to the strip, the
  // rewards to the result screen, the enemies from the battle controller, the bake sees them.
  test::ProgressWorld world({{Qor::SaveKeys::kCompletedLevels, 5}, {Qor::SaveKeys::kCurrentStage, 1}});
  Qor::StageManager& stages = *Qor::SceneServices::Find<Qor::StageManager>();
  EXPECT_EQ(stages.LevelIndex(), 5);
  EXPECT_EQ(Qor::SceneServices::Find<Qor::FollowCamera>()->Offset().z, 10.0f);
  const auto* strip = world.GetScene().FindActive<Qor::StageStrip>();
  ASSERT_EQ(strip->Icons().size(), static_cast<size_t>(stages.OrdinaryStageCount() + 1));
  EXPECT_EQ(strip->Icons()[1]->color, strip->currentColour);
  EXPECT_EQ(Qor::SceneServices::Find<Qor::ResultScreen>()->WinReward(), stages.Plan().rewardWin);
  EXPECT_EQ(world.Text("WinRewardLabel"), "+" + std::to_string(stages.Plan().rewardWin));
  EXPECT_GT(stages.Stages()[0]->Enemies().Count(), 0);
  EXPECT_EQ(Qor::SceneServices::Find<Qor::PlayerArmy>()->Units().Count(), 2);
  // The level label shows the level the counter loaded.
  world.Advance(0.1);
  EXPECT_EQ(world.Text("LevelLabel"), "Level 6");
}

}  // namespace
