#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/screen_layout.h"
#include "economy/shop_world.h"

namespace {

using qor::engine::PressOutcome;
using test::SavedRun;
using test::ShopWorld;
using Outcome = test::ShopWorld::Outcome;
namespace Screens = Qor::Content::Screens;
namespace Keys = Qor::SaveKeys;

using Step = Qor::TutorialStep;

// The guide's step, or nothing once the guide is gone.
std::optional<Step> CurrentStep(ShopWorld& world) {
  Qor::Tutorial* tutorial = world.Tutorial();
  return tutorial ? std::optional(tutorial->CurrentStep()) : std::nullopt;
}

// Every shop card can be pressed; the start button always can.
bool ShopOpen(ShopWorld& world) {
  for (const char* handler : test::kShopHandlers)
    if (qor::engine::UiPresses::Check(world.GetScene(), handler) != PressOutcome::Pressed) return false;
  return true;
}

// A new player's first level, pressed button by button, with the tutorial from step 0 to done.
TEST(FirstRunFlow, TheTutorialLeadsANewPlayerThroughTheFirstLevel) {
  ShopWorld world;
  ASSERT_NE(world.Tutorial(), nullptr);
  EXPECT_EQ(CurrentStep(world), Step::StartFirstBattle);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
  EXPECT_TRUE(ShopOpen(world));
  EXPECT_EQ(world.Balance(), 5);

  // Step 0: the first start hides the pointer and stays at step 0.
  ASSERT_EQ(world.Press("StartBattleButton"), PressOutcome::Pressed);
  EXPECT_EQ(CurrentStep(world), Step::StartFirstBattle);
  EXPECT_FALSE(world.Shown(Screens::kPointer));
  ASSERT_TRUE(world.Until([&] { return world.Shown(Screens::kMenu) || world.Shown(Screens::kDefeat); }, 120));
  ASSERT_TRUE(world.Shown(Screens::kMenu)) << "the first stage was lost; this flow expects it cleared";

  // Step 1: the menu returns; only the archer card is open and the pointer shows it.
  EXPECT_EQ(CurrentStep(world), Step::BuyAnArcher);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
  EXPECT_EQ(world.Press("BuyWarrior"), PressOutcome::NotInteractable);
  EXPECT_EQ(world.Press("UpgradeWarriors"), PressOutcome::NotInteractable);
  EXPECT_EQ(world.Press("UpgradeArchers"), PressOutcome::NotInteractable);
  EXPECT_EQ(world.Balance(), 15) << "two enemies at 5 coins each";

  // The first archer, bought with coins, moves the tutorial to step 2.
  world.Buy("BuyArcher");
  EXPECT_EQ(world.Balance(), 5);
  EXPECT_EQ(world.Army().Count(test::kArcherKind), 1);
  EXPECT_EQ(CurrentStep(world), Step::StartSecondBattle);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
  EXPECT_EQ(world.LevelText(1), "1");
  EXPECT_EQ(world.PriceText(1), "13");

  // Step 2: the start hides the pointer; the step's buttons stay disabled through the battle.
  Qor::Tutorial& tutorial = *world.Tutorial();
  const Outcome final = world.Fight();
  ASSERT_NE(final, Outcome::Undecided);
  ASSERT_NE(final, Outcome::StageCleared) << "level 1 has two stages";
  EXPECT_EQ(CurrentStep(world), Step::StartSecondBattle);
  EXPECT_FALSE(world.Shown(Screens::kPointer));
  for (const auto& button : tutorial.steps[static_cast<size_t>(Step::StartSecondBattle)].locked) EXPECT_FALSE(button.Get()->interactable) << button.Get()->handler;
  EXPECT_EQ(world.Stored(Keys::kTutorialDone), -1);

  // The level ends (won or lost) and the scene loads again: step 2 goes straight on to 4.
  ASSERT_TRUE(world.ClaimResult());
  ASSERT_NE(world.Tutorial(), nullptr);
  EXPECT_EQ(CurrentStep(world), Step::StartNextBattle);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
  EXPECT_TRUE(ShopOpen(world));
  EXPECT_EQ(world.Stored(Keys::kTutorialDone), -1);

  // Step 4: the next start stores TutorialDone and the tutorial is gone.
  ASSERT_EQ(world.Press("StartBattleButton"), PressOutcome::Pressed);
  world.Advance(1.0 / 60);
  EXPECT_EQ(world.Stored(Keys::kTutorialDone), 1);
  EXPECT_EQ(world.Tutorial(), nullptr);
  EXPECT_EQ(world.GetScene().FindObjectByName(Screens::kTutorial), nullptr);
  EXPECT_EQ(world.GetScene().FindObjectByName(Screens::kPointer), nullptr);

  // A later run has no tutorial, and an unaffordable unit is offered for a video.
  world.Restart();
  world.Advance(0.1);
  EXPECT_EQ(world.Tutorial(), nullptr);
  EXPECT_EQ(world.GetScene().FindObjectByName(Screens::kPointer), nullptr);
  world.SwitchMonetisationOn();
  world.SetBalance(0);
  EXPECT_TRUE(world.AdIconShown(0));
  EXPECT_TRUE(world.AdIconShown(1));
  world.Buy("BuyWarrior");
  EXPECT_TRUE(world.VideoShowing());
  world.Watch(ShopWorld::Viewer::Completes);
  EXPECT_EQ(world.Stored(Keys::kWarriorsBought), 1);
}

TEST(FirstRunFlow, ARestartBeforeTheTutorialEndsBeginsItAgain) {
  ShopWorld world;
  ASSERT_EQ(world.Fight(), Outcome::StageCleared);
  ASSERT_EQ(CurrentStep(world), Step::BuyAnArcher);
  world.Buy("BuyArcher");
  ASSERT_EQ(CurrentStep(world), Step::StartSecondBattle);
  world.Advance(0.1);
  world.Restart();
  world.Advance(0.1);
  EXPECT_EQ(CurrentStep(world), Step::StartFirstBattle);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
  EXPECT_TRUE(ShopOpen(world));
  EXPECT_EQ(world.Army().Count(test::kArcherKind), 1) << "purchases are kept; only the tutorial starts over";
}

// With monetisation on from the first run, the tutorial still keeps unit videos closed until
// it is done, and opens them from then on.
TEST(FirstRunFlow, MonetisedFromTheStartTheTutorialGatesUnitVideosUntilItEnds) {
  ShopWorld world(SavedRun{.monetised = true});
  world.WaitForRewardedVideo();
  ASSERT_EQ(CurrentStep(world), Step::StartFirstBattle);
  world.SetBalance(0);
  EXPECT_FALSE(world.AdIconShown(0));
  EXPECT_TRUE(world.AdIconShown(2));
  world.Buy("BuyWarrior");
  EXPECT_FALSE(world.VideoShowing());
  EXPECT_EQ(world.Tip(), Qor::Shop::kNotEnoughCoinsTip);

  world.Tutorial()->GoToStep(Step::StartNextBattle, true);
  ASSERT_EQ(world.Press("StartBattleButton"), PressOutcome::Pressed);  // step 4 to 5: done
  world.Advance(1.0 / 60);
  ASSERT_EQ(world.Tutorial(), nullptr);
  world.Purse().AddCoins(0);  // the next balance change redraws the icons
  EXPECT_TRUE(world.AdIconShown(0));
}

}  // namespace
