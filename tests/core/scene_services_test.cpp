/*
 * Compares what SceneServices::Find hands out with the scene's own search for an active component.
 * The tests follow a cached answer through its life: found on the first request, kept while its
 * object lives, and searched for again once that object is destroyed or the cache is reset. Each
 * test builds its own world, and after a Destroy or a scene load it runs time forward before
 * asking again.
 */
#include <gtest/gtest.h>

#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/shop_army.h"
#include "economy/shop_guide.h"
#include "economy/wallet.h"
#include "flows/test_world.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stage_manager.h"
#include "screens/main_menu.h"
#include "screens/result_screen.h"
#include "screens/tutorial.h"
#include "startup/scene_timer.h"
#include "units/battlefield.h"
#include "units/follow_camera.h"

namespace {

namespace engine = qor::engine;
using Qor::SceneServices;

template <class... T>
void ExpectEachIsTheScenes(test::TestWorld& world) {
  // The lambda takes its type from the pointer, so the fold below runs it once for each listed
  // service. A failed ASSERT returns from the lambda alone, and the remaining services are still
  // checked.
  auto expect = [&world]<class S>(S* found) {
    ASSERT_NE(found, nullptr) << typeid(S).name();
    EXPECT_EQ(found, world.GetScene().FindActive<S>()) << typeid(S).name();
  };
  (expect(SceneServices::Find<T>()), ...);
}

TEST(SceneServices, EveryServiceIsFoundAsTheLiveObjectOfTheLoadedScene) {
  test::TestWorld world;
  // A new player has the tutorial.
  ExpectEachIsTheScenes<Qor::Wallet, Qor::MainMenu, Qor::LevelCounter, Qor::ResultScreen, Qor::StageManager, Qor::PlayerArmy,
                        Qor::BattleController, Qor::FollowCamera, Qor::Shop, Qor::Tutorial>(world);
}

// A lower folder's port is answered by the service the composition named for it, found and
// cached as that service is.
TEST(SceneServices, APortIsAnsweredByTheServiceNamedForIt) {
  test::TestWorld world;
  // The service is converted to the port's type before comparing, because a base part of an object
  // can lie at another address than the object itself.
  EXPECT_EQ(SceneServices::Find<Qor::ShopArmy>(), static_cast<Qor::ShopArmy*>(SceneServices::Find<Qor::PlayerArmy>()));
  EXPECT_EQ(SceneServices::Find<Qor::ShopGuide>(), static_cast<Qor::ShopGuide*>(SceneServices::Find<Qor::Tutorial>()));
  EXPECT_EQ(SceneServices::Find<Qor::Battlefield>(), static_cast<Qor::Battlefield*>(SceneServices::Find<Qor::BattleController>()));
  EXPECT_EQ(SceneServices::Find<Qor::SceneTimer>(), static_cast<Qor::SceneTimer*>(SceneServices::Find<Qor::BattleController>()));
  // The guide gone, its port is answered by none.
  world.GetScene().Destroy(SceneServices::Find<Qor::Tutorial>()->Object());
  world.Advance(1.0 / 60.0);
  EXPECT_EQ(SceneServices::Find<Qor::ShopGuide>(), nullptr);
  // A port nobody was named for answers none.
  struct Unanswered {
    // A type local to this test cannot have been named by the composition, so it stands for a port
    // without a service.
    virtual void Nothing() = 0;
  };
  EXPECT_EQ(SceneServices::Find<Unanswered>(), nullptr);
}

TEST(SceneServices, AfterASceneReloadTheNewObjectIsReturnedNeverTheDestroyedOne) {
  test::TestWorld world;
  // Ref turns false once its target is gone, so the old objects can be asked about after the
  // reload without reading freed memory.
  const engine::Ref<Qor::StageManager> before(SceneServices::Find<Qor::StageManager>());
  const engine::Ref<Qor::Wallet> wallet(SceneServices::Find<Qor::Wallet>());
  ASSERT_TRUE(before);
  world.GetEngine().LoadScene(0);
  world.Advance(1.0 / 60.0);
  EXPECT_FALSE(before) << "the old scene's manager is gone";
  EXPECT_FALSE(wallet);
  Qor::StageManager* after = SceneServices::Find<Qor::StageManager>();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after, world.GetScene().FindActive<Qor::StageManager>());
  EXPECT_EQ(SceneServices::Find<Qor::Wallet>(), world.GetScene().FindActive<Qor::Wallet>());
}

TEST(SceneServices, ALiveCachedServiceIsKeptAndAForgottenOneIsSearchedAgain) {
  test::TestWorld world;
  Qor::LevelCounter* first = SceneServices::Find<Qor::LevelCounter>();
  ASSERT_NE(first, nullptr);
  engine::GameObject& spare = world.GetScene().CreateObject("SpareCounter");
  Qor::LevelCounter& second = spare.AddComponent<Qor::LevelCounter>();
  // While the cached one lives no search is made, even when a search would now find another.
  first->SetEnabled(false);
  // Confirms the setup: with the first counter disabled, a search would give the second. Without
  // this the next check could pass even if nothing were cached.
  ASSERT_EQ(world.GetScene().FindActive<Qor::LevelCounter>(), &second);
  EXPECT_EQ(SceneServices::Find<Qor::LevelCounter>(), first);
  // A new process forgets every cached service.
  SceneServices::ResetForNewProcess();
  EXPECT_EQ(SceneServices::Find<Qor::LevelCounter>(), &second);
  // Destroyed: the next request searches again.
  first->SetEnabled(true);
  // DestroyNow needs no frame to take effect. The first counter has to be enabled again before
  // this, or the new search would have nothing active to find.
  world.GetScene().DestroyNow(spare);
  EXPECT_EQ(SceneServices::Find<Qor::LevelCounter>(), first);
}

TEST(SceneServices, AnInactiveServiceIsNoneUntilItIsActivated) {
  test::TestWorld world;
  engine::GameObject& cameraObject = SceneServices::Find<Qor::FollowCamera>()->Object();
  cameraObject.SetActive(false);
  SceneServices::ResetForNewProcess();
  EXPECT_EQ(SceneServices::Find<Qor::FollowCamera>(), nullptr);
  // Asking twice shows that a failed search is not kept as an answer either: after activation the
  // camera is found with no reset in between.
  EXPECT_EQ(SceneServices::Find<Qor::FollowCamera>(), nullptr);
  cameraObject.SetActive(true);
  EXPECT_EQ(SceneServices::Find<Qor::FollowCamera>(), cameraObject.GetComponent<Qor::FollowCamera>());
}

TEST(SceneServices, ADestroyedTutorialStaysNoneWithoutFailing) {
  test::TestWorld world;
  Qor::Tutorial* tutorial = SceneServices::Find<Qor::Tutorial>();
  ASSERT_NE(tutorial, nullptr);
  world.GetScene().Destroy(tutorial->Object());
  world.Advance(1.0 / 60.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SceneServices::Find<Qor::Tutorial>(), nullptr);
  world.Advance(0.5);
  EXPECT_EQ(SceneServices::Find<Qor::Tutorial>(), nullptr);
}

TEST(SceneServices, WithNoSceneLoadedEveryAccessorAnswersNone) {
  {
    test::TestWorld world;
    ASSERT_NE(SceneServices::Find<Qor::PlayerArmy>(), nullptr);
  }
  // The world ended with the block above, after the army had been found and cached, so a stale
  // pointer would show here.
  EXPECT_EQ(SceneServices::Find<Qor::PlayerArmy>(), nullptr);
  EXPECT_EQ(SceneServices::Find<Qor::Wallet>(), nullptr);
  EXPECT_EQ(SceneServices::Find<Qor::Tutorial>(), nullptr);
}

}  // namespace
