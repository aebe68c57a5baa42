// The result moments on the real scene: the victory's stars from the army that began the final
// stage, the defeat's line of advice, and the panels' buttons acting from the frame they show.

#include <gtest/gtest.h>

#include <string>

#include "content/purchases.h"
#include "content/screen_layout.h"
#include "economy/shop_world.h"
#include "level/battle_world.h"
#include "level/victory_stars.h"
#include "platform/ui.h"
#include "screens/result_screen.h"

#include "screens/result_screen_ui.h"

namespace {

namespace engine = qor::engine;
namespace Keys = Qor::SaveKeys;
namespace Screens = Qor::Content::Screens;

using test::Ui;

// The entrances under a panel that are still playing.
int PlayingIntros(test::TestWorld& world, const char* panel) {
  std::vector<engine::UiIntro*> intros;
  world.GetScene().FindObjectByName(panel)->GetComponentsInChildren(intros);
  int playing = 0;
  for (const engine::UiIntro* intro : intros) playing += intro->Playing(world.Now());
  return playing;
}

TEST(ResultMoments, VictoryStarsCountTheFinalStagesArmyStillStanding) {
  // Six warriors begin the final stage of level 1; some fall before the last enemy does.
  struct Case {
    int fallen, stars;
  };
  for (const Case c : {Case{0, 3}, Case{2, 3}, Case{3, 2}, Case{4, 2}, Case{5, 1}}) {
    const auto world = test::WorldWith({{Keys::kCurrentStage, 1}, {Keys::kWarriorCount, 6}});
    ASSERT_EQ(world->Press("StartBattleButton"), engine::PressOutcome::Pressed);
    ASSERT_EQ(test::Battle().ArmyAtStageStart(), 6);
    const std::vector<Qor::Fighter*> army = test::Players();
    for (int i = 0; i < c.fallen; ++i) test::Kill(*army[i]);
    test::KillAll(test::Enemies());
    ASSERT_TRUE(world->Shown(Screens::kVictory));
    EXPECT_EQ(Ui().Stars(), c.stars) << c.fallen << " of 6 fallen";
    int earned = 0;
    for (const auto& star : Ui().stars) earned += star->color == Ui().earnedStar;
    EXPECT_EQ(earned, c.stars) << "the panel lights as many stars";
    EXPECT_EQ(static_cast<int>(Ui().stars.size()), Qor::kMostStars);
  }
}

TEST(ResultMoments, DefeatAdviceNamesTheCheapestCardTheCoinsWillBuyAfterTheLoseReward) {
  // Level 1 pays 10 for a defeat. Bought levels make every card's price differ: the archer is
  // cheapest, then the sword, the warrior, the bow.
  const test::SavedRun prices{.warriorsBought = 3, .archersBought = 1, .warriorLevel = 2, .archerLevel = 4, .tutorialDone = true};
  const auto price = [](const char* handler) { return Qor::SceneServices::Find<Qor::Shop>()->PriceOf(Qor::Content::PurchaseIndex(handler)); };
  struct Case {
    const char* name;
    int32_t coinsShort;  // coins held, as the archer's price less the lose reward less this
    test::SavedRun run;
    bool monetised;
    const char* advised;  // handler, or null for "Try again"
  };
  const auto with = [&](test::SavedRun run, int32_t warriors) {
    run.warriors = warriors;
    return run;
  };
  const Case cases[] = {
      {"one coin short of the cheapest", 1, prices, false, nullptr},
      {"the cheapest's price exactly", 0, prices, false, "BuyArcher"},
      {"an army at its cap buys no unit", -1000, with(prices, Qor::kArmyCap), false, "UpgradeWarriors"},
      {"videos sell the upgrades", -1000, with(prices, Qor::kArmyCap), true, nullptr},
  };
  for (const Case& c : cases) {
    test::ShopWorld world(c.run);
    if (c.monetised) world.SwitchMonetisationOn();
    world.SetBalance(price("BuyArcher") - Ui().LoseReward() - c.coinsShort);
    Ui().ShowDefeat();
    ASSERT_TRUE(world.Shown(Screens::kDefeat)) << c.name;
    const std::string expected =
        c.advised ? "Buy " + std::string(Qor::Content::kPurchases[Qor::Content::PurchaseIndex(c.advised)].title) + " for " +
                        std::to_string(price(c.advised)) + " coins"
                  : Qor::ResultScreen::kTryAgain;
    EXPECT_EQ(world.Text(Screens::kDefeatAdvice), expected) << c.name;
    EXPECT_FALSE(world.Shown(Screens::kTips)) << c.name << ": the shop's tips line stays out of it";
    Qor::AppFlags::AdsEnabled = false;
  }
}

TEST(ResultMoments, APressDuringThePanelsEntranceEndsItAndActsAtOnce) {
  for (const bool victory : {true, false}) {
    test::TestWorld world;
    const char* panel = victory ? Screens::kVictory : Screens::kDefeat;
    const int32_t coins = Qor::SceneServices::Find<Qor::Wallet>()->Balance();
    victory ? Ui().ShowVictory() : Ui().ShowDefeat();
    ASSERT_GT(PlayingIntros(world, panel), 0) << panel << " enters drawn";
    // The button can be pressed from the frame the panel shows; a press mid-entrance ends it.
    const int loads = world.GetEngine().SceneLoads();
    const int32_t reward = victory ? Ui().WinReward() : Ui().LoseReward();
    ASSERT_EQ(engine::UiPresses::Check(world.GetScene(), victory ? "WinButton" : "LoseButton"), engine::PressOutcome::Pressed);
    victory ? Ui().WinButton() : Ui().LoseButton();
    EXPECT_EQ(PlayingIntros(world, panel), 0) << panel << " stands as it ends";
    EXPECT_EQ(world.Save().GetInt(Keys::kCoins, -1), coins + reward) << "paid at the press";
    world.GetGame().Frame();
    EXPECT_EQ(world.GetEngine().SceneLoads(), loads + 1) << "and reloaded at the end of that frame";
  }
}

}  // namespace
