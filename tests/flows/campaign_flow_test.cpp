#include <gtest/gtest.h>

#include <string>

#include "content/screen_layout.h"
#include "economy/shop_world.h"
#include "level/stage_manager.h"

namespace {

using test::SavedRun;
using test::ShopWorld;
using Outcome = test::ShopWorld::Outcome;
namespace Screens = Qor::Content::Screens;
namespace Keys = Qor::SaveKeys;

// What the menu shows agrees with what is stored and with the army on the field.
void ExpectScreenMatchesSave(ShopWorld& world) {
  const auto& levels = world.Shop().PurchaseLevels();
  Qor::PlayerArmy& army = world.Army();
  int32_t owned = 0;
  for (size_t i = 0; i < Qor::Content::kPurchases.size(); ++i) {
    const Qor::Purchase& purchase = Qor::Content::kPurchases[i];
    const int card = static_cast<int>(i);
    EXPECT_EQ(levels[i], std::max(world.Stored(purchase.levelKey), 0)) << purchase.levelKey;
    EXPECT_EQ(world.PriceText(card), std::to_string(world.Shop().PriceOf(card))) << purchase.levelKey;
    EXPECT_EQ(world.LevelText(card), std::to_string(levels[i] + purchase.levelLabelOffset)) << purchase.levelKey;
    if (purchase.grant != Qor::Grant::Unit) continue;
    // Every unit beyond those a new player owns was bought.
    const int32_t count = army.Count(purchase.kind);
    EXPECT_EQ(count, levels[i] + Qor::Content::kUnitKinds[purchase.kind].countWhenAbsent) << purchase.levelKey;
    owned += count;
  }
  EXPECT_EQ(army.Units().Count(), owned);
  EXPECT_EQ(army.FieldedUnits(), army.Units().Count());
  EXPECT_LE(army.FieldedUnits(), 55);
  EXPECT_EQ(world.Text(Screens::kMenuMoneyLabel), std::to_string(world.Balance()));
  EXPECT_EQ(world.Text(Screens::kLevelLabel), "Level " + std::to_string(std::max(world.Stored(Keys::kCompletedLevels), 0) + 1));
}

struct Tally {
  int won = 0;
  int lost = 0;
  int bought = 0;
};

// Plays battle after battle, buying the cheapest affordable purchase at every menu, until
// `levelsToWin` levels are won or `maxBattles` battles are fought.
Tally PlayCampaign(ShopWorld& world, int levelsToWin, int maxBattles) {
  Tally tally;
  for (int battle = 0; battle < maxBattles && tally.won < levelsToWin; ++battle) {
    tally.bought += world.BuyCheapestAffordable();
    ExpectScreenMatchesSave(world);
    const Outcome outcome = world.Fight();
    if (outcome == Outcome::Undecided) {
      ADD_FAILURE() << "battle " << battle << " did not end";
      break;
    }
    if (outcome == Outcome::StageCleared) continue;
    ++(outcome == Outcome::Won ? tally.won : tally.lost);
    if (!world.ClaimResult()) {
      ADD_FAILURE() << "the result button did not reload the level";
      break;
    }
  }
  return tally;
}

TEST(CampaignFlow, AThriftyNewPlayerGrowsTheArmyAndWinsLevels) {
  ShopWorld world;
  const Tally tally = PlayCampaign(world, 4, 40);
  EXPECT_EQ(tally.won, 4) << "lost " << tally.lost;
  EXPECT_GT(tally.won, tally.lost);
  EXPECT_GT(tally.bought, 3);
  EXPECT_EQ(world.Stored(Keys::kCompletedLevels), 4);
  EXPECT_EQ(world.Stored(Keys::kTutorialDone), 1) << "the tutorial ends within the first levels";
  EXPECT_GT(world.Army().Units().Count(), 2);
  ExpectScreenMatchesSave(world);

  // A new process on the same save resumes with the same shop, army and level.
  const auto levels = world.Shop().PurchaseLevels();
  const int32_t balance = world.Balance();
  world.Restart();
  world.Advance(0.1);
  EXPECT_EQ(world.Shop().PurchaseLevels(), levels);
  EXPECT_EQ(world.Balance(), balance);
  EXPECT_EQ(world.Tutorial(), nullptr);
  ExpectScreenMatchesSave(world);
}

// Once monetisation is on, upgrades come only from videos: a player who watches them to the
// end raises both unit types without spending a coin on them.
TEST(CampaignFlow, AMonetisedPlayerUpgradesByWatchingVideos) {
  ShopWorld world(SavedRun{.tutorialDone = true, .monetised = true});
  for (int round = 0; round < 3; ++round)
    for (const char* upgrade : {"UpgradeWarriors", "UpgradeArchers"}) {
      SCOPED_TRACE(::testing::Message() << upgrade << " round " << round);
      world.WaitForRewardedVideo();
      const int32_t balance = world.Balance();
      world.Buy(upgrade);
      world.Watch(ShopWorld::Viewer::Completes);
      EXPECT_EQ(world.Balance(), balance);
    }
  EXPECT_EQ(world.Shop().UpgradeLevel(test::kWarriorKind), 3);
  EXPECT_EQ(world.Shop().UpgradeLevel(test::kArcherKind), 3);
  ExpectScreenMatchesSave(world);
  const Tally tally = PlayCampaign(world, 2, 20);
  EXPECT_EQ(tally.won, 2);
  EXPECT_EQ(world.Shop().UpgradeLevel(test::kWarriorKind), 3) << "coins never pay for an upgrade once videos are on";
  ExpectScreenMatchesSave(world);
}

}  // namespace
