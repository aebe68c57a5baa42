#include <gtest/gtest.h>

#include "core/scene_services.h"
#include "economy/upgrade_ui.h"
#include "economy/wallet.h"
#include "flows/test_world.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stages_manager.h"
#include "screens/game_ui.h"
#include "screens/menu_ui.h"
#include "screens/tutorial.h"
#include "units/camera_script.h"

namespace {

namespace engine = qor::engine;
using Qor::SceneServices;

template <class T>
void ExpectIsTheScenes(T* found, test::TestWorld& world) {
  ASSERT_NE(found, nullptr) << typeid(T).name();
  EXPECT_EQ(found, world.GetScene().FindActive<T>()) << typeid(T).name();
}

TEST(SceneServices, EveryAccessorFindsTheLiveObjectOfTheLoadedScene) {
  test::TestWorld world;
  ExpectIsTheScenes(SceneServices::Wallet(), world);
  ExpectIsTheScenes(SceneServices::QorMenuUI(), world);
  ExpectIsTheScenes(SceneServices::LevelCounter(), world);
  ExpectIsTheScenes(SceneServices::QorGameUI(), world);
  ExpectIsTheScenes(SceneServices::QorStagesManager(), world);
  ExpectIsTheScenes(SceneServices::PlayerArmy(), world);
  ExpectIsTheScenes(SceneServices::BattleController(), world);
  ExpectIsTheScenes(SceneServices::QorCameraScript(), world);
  ExpectIsTheScenes(SceneServices::QorUpgradeUI(), world);
  ExpectIsTheScenes(SceneServices::QorTutorial(), world);  // a new player has the tutorial
}

TEST(SceneServices, AfterASceneReloadTheNewObjectIsReturnedNeverTheDestroyedOne) {
  test::TestWorld world;
  const engine::Ref<Qor::QorStagesManager> before(SceneServices::QorStagesManager());
  const engine::Ref<Qor::Wallet> wallet(SceneServices::Wallet());
  ASSERT_TRUE(before);
  world.GetEngine().LoadScene(0);
  world.Advance(1.0 / 60.0);
  EXPECT_FALSE(before) << "the old scene's manager is gone";
  EXPECT_FALSE(wallet);
  Qor::QorStagesManager* after = SceneServices::QorStagesManager();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after, world.GetScene().FindActive<Qor::QorStagesManager>());
  EXPECT_EQ(SceneServices::Wallet(), world.GetScene().FindActive<Qor::Wallet>());
}

TEST(SceneServices, ALiveCachedServiceIsKeptAndAForgottenOneIsSearchedAgain) {
  test::TestWorld world;
  Qor::LevelCounter* first = SceneServices::LevelCounter();
  ASSERT_NE(first, nullptr);
  engine::GameObject& spare = world.GetScene().CreateObject("SpareCounter");
  Qor::LevelCounter& second = spare.AddComponent<Qor::LevelCounter>();
  // While the cached one lives no search is made, even when a search would now find another.
  first->SetEnabled(false);
  ASSERT_EQ(world.GetScene().FindActive<Qor::LevelCounter>(), &second);
  EXPECT_EQ(SceneServices::LevelCounter(), first);
  // A new process forgets every cached service.
  SceneServices::ResetForNewProcess();
  EXPECT_EQ(SceneServices::LevelCounter(), &second);
  // Destroyed: the next request searches again.
  first->SetEnabled(true);
  world.GetScene().DestroyNow(spare);
  EXPECT_EQ(SceneServices::LevelCounter(), first);
}

TEST(SceneServices, AnInactiveServiceIsNoneUntilItIsActivated) {
  test::TestWorld world;
  engine::GameObject& cameraObject = SceneServices::QorCameraScript()->Object();
  cameraObject.SetActive(false);
  SceneServices::ResetForNewProcess();
  EXPECT_EQ(SceneServices::QorCameraScript(), nullptr);
  EXPECT_EQ(SceneServices::QorCameraScript(), nullptr);
  cameraObject.SetActive(true);
  EXPECT_EQ(SceneServices::QorCameraScript(), cameraObject.GetComponent<Qor::QorCameraScript>());
}

TEST(SceneServices, ADestroyedTutorialStaysNoneWithoutFailing) {
  test::TestWorld world;
  Qor::QorTutorial* tutorial = SceneServices::QorTutorial();
  ASSERT_NE(tutorial, nullptr);
  world.GetScene().Destroy(tutorial->Object());
  world.Advance(1.0 / 60.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SceneServices::QorTutorial(), nullptr);
  world.Advance(0.5);
  EXPECT_EQ(SceneServices::QorTutorial(), nullptr);
}

TEST(SceneServices, WithNoSceneLoadedEveryAccessorAnswersNone) {
  {
    test::TestWorld world;
    ASSERT_NE(SceneServices::PlayerArmy(), nullptr);
  }
  EXPECT_EQ(SceneServices::PlayerArmy(), nullptr);
  EXPECT_EQ(SceneServices::Wallet(), nullptr);
  EXPECT_EQ(SceneServices::QorTutorial(), nullptr);
}

}  // namespace
