/*
 * Drives the shop scene through the E key, button presses and simulated time, then compares the
 * wallet balance, the stored coins and the on-screen text. Each test builds its own ShopWorld from
 * a SavedRun, so its starting state is the one it names. Every run here starts with the tutorial
 * done, which keeps tutorial steps from locking any button. Waits for a battle's outcome are
 * bounded, so a stuck battle fails the test and does not hang it.
 */
#include <gtest/gtest.h>

#include "content/screen_layout.h"
#include "economy/shop_world.h"
#include "platform/input.h"
#include "platform/sound_source.h"
#include "screens/main_menu.h"
#include "screens/money_label.h"

namespace {

using qor::engine::Key;
using qor::engine::PressOutcome;
using test::SavedRun;
using test::ShopWorld;
namespace Screens = Qor::Content::Screens;

// Looked up on each call, so it gives the menu of the scene now loaded. It dereferences without a
// check and needs a scene that has one.
Qor::MainMenu& Menu() { return *Qor::SceneServices::Find<Qor::MainMenu>(); }

TEST(DevelopmentKey, EachPressOfEAddsItsCoinsOnceHoweverLongItIsHeld) {
  constexpr int32_t kCoins = Qor::MainMenu::kDevelopmentCoins;
  struct Case {
    const char* what;
    int presses;
    double holdSeconds;
    int32_t added;
  };
  const Case cases[] = {
      {"one tap", 1, 0, kCoins},
      {"held for two seconds", 1, 2.0, kCoins},
      {"three separate presses", 3, 0, 3 * kCoins},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShopWorld world(SavedRun{.tutorialDone = true});
    const int32_t before = world.Balance();
    for (int i = 0; i < c.presses; ++i) {
      world.GetEngine().GetInput().PressKey(Key::E, c.holdSeconds);
      // Runs 0.1 s past the hold, so the key is up again before the next press. The two-second
      // case passes many frames with the key down and must still pay once.
      world.Advance(c.holdSeconds + 0.1);
    }
    EXPECT_EQ(world.Balance() - before, c.added);
    EXPECT_EQ(world.Stored(Qor::SaveKeys::kCoins), before + c.added);
    EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), std::to_string(before + c.added));
  }
}

TEST(DevelopmentKey, WorksDuringABattleToo) {
  ShopWorld world(SavedRun{.tutorialDone = true});
  world.Buy("StartBattleButton");
  const int32_t before = world.Balance();
  world.GetEngine().GetInput().PressKey(Key::E);
  world.Advance(1.0 / 60);
  EXPECT_EQ(world.Balance(), before + Qor::MainMenu::kDevelopmentCoins);
}

TEST(MenuMoneyLabel, ShowsEveryAnnouncedBalance) {
  ShopWorld world(SavedRun{.coins = 37, .tutorialDone = true});
  EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), "37") << "the wallet announces its balance when it starts";
  world.SetBalance(10);
  world.Buy("BuyArcher");
  // Zero here means the archer took exactly the 10 coins set above.
  EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), "0");
  // Coins from kills during the battle reach the label, so the menu returns with the right sum.
  world.Buy("StartBattleButton");
  // The balance stands at 0 when the battle starts, so a positive one can only have been earned in
  // it.
  ASSERT_TRUE(world.Until([&] { return world.Balance() > 0; }, 60));
  EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), std::to_string(world.Balance()));
}

TEST(MenuMoneyLabel, KeepsItsLastTextWhileDisabledAndCatchesUpAtTheNextChange) {
  ShopWorld world(SavedRun{.coins = 20, .tutorialDone = true});
  auto* label = Menu().Object().GetComponent<Qor::MoneyLabel>();
  ASSERT_NE(label, nullptr);
  label->SetEnabled(false);
  world.SetBalance(50);
  EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), "20");
  label->SetEnabled(true);
  EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), "20") << "enabling does not read the balance";
  world.Purse().AddCoins(1);
  // The change of 1 brings the whole balance with it: 50 + 1 = 51, not the stale 20 plus 1.
  EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), "51");
}

TEST(MainMenu, StartHidesThePanelAndTheNextStageBringsItBackWithItsSound) {
  ShopWorld world(SavedRun{.tutorialDone = true});
  ASSERT_TRUE(world.Shown(Screens::kMenu)) << "the panel shows as authored at load";
  const int soundsAtLoad = Menu().startSound.Get()->playCount;
  world.Buy("StartBattleButton");
  EXPECT_FALSE(world.Shown(Screens::kMenu));
  EXPECT_EQ(world.Press("BuyWarrior"), PressOutcome::Hidden) << "the shop goes with the menu";
  // Waiting for either panel ends the wait at once on a defeat, and the next line then names the
  // cause.
  ASSERT_TRUE(world.Until([&] { return world.Shown(Screens::kMenu) || world.Shown(Screens::kDefeat); }, 120));
  ASSERT_TRUE(world.Shown(Screens::kMenu)) << "the first stage of level 1 was lost";
  EXPECT_EQ(Menu().startSound.Get()->playCount, soundsAtLoad + 1);
}

TEST(MainMenu, AStoredTutorialDoneRemovesTheTutorialAtWake) {
  ShopWorld world(SavedRun{.tutorialDone = true});
  EXPECT_EQ(world.Tutorial(), nullptr);
  EXPECT_EQ(world.GetScene().FindObjectByName(Screens::kTutorial), nullptr);
  EXPECT_EQ(world.GetScene().FindObjectByName(Screens::kPointer), nullptr);
  EXPECT_FALSE(Menu().tutorialObject.Get());
  world.Buy("StartBattleButton");  // the step tests find no tutorial and do nothing
  EXPECT_FALSE(world.Shown(Screens::kMenu));
  EXPECT_EQ(world.Tutorial(), nullptr);
}

}  // namespace
