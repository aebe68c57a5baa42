/*
 * Drives the shop by pressing its cards and reads back what the player and the save would see:
 * tip, balance, stored values, labels, icons and army. A press ends in one of three ways: refused
 * with a tip, paid in coins, or handed to a rewarded video whose outcome arrives about half a
 * second after it closes. A SavedRun sets coins, army, tutorial and monetisation before the scene
 * starts, so each case begins from a known state. Several tests depend on where time is advanced,
 * as tips and rewards both come and go on delays.
 */
#include <gtest/gtest.h>

#include <vector>

#include "economy/shop_world.h"
#include "level/battle_controller.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/sound_source.h"
#include "units/equipment_display.h"
#include "units/fighter.h"

namespace {

using qor::engine::AdFormat;
using qor::engine::PressOutcome;
using Qor::Shop;
using test::SavedRun;
using test::ShopWorld;
using Viewer = test::ShopWorld::Viewer;
namespace Keys = Qor::SaveKeys;

constexpr int kAbsent = -1;  // what ShopWorld::Stored reads for a value never written

// Copies the army as weak references, so a test can tell later which of these very units were
// destroyed. Raw pointers would dangle once an upgrade recreates the army.
std::vector<qor::engine::Ref<Qor::Fighter>> UnitsOf(Qor::PlayerArmy& army) {
  std::vector<qor::engine::Ref<Qor::Fighter>> units;
  for (int i = 0; i < army.Units().Count(); ++i) units.emplace_back(army.Units()[i]);
  return units;
}

// A missing source gives -1, which fails an exact count and also a before-and-after comparison: -1
// stays -1 where 0 would be expected.
int Plays(const qor::engine::Ref<qor::engine::SoundSource>& sound) { return sound.Get() ? sound.Get()->playCount : -1; }
int ClickPlays() { return Plays(Qor::SceneServices::Find<Qor::BattleController>()->clickSound); }

// The level each living player unit shows its equipment for, warriors and archers apart.
std::vector<int> ShownLevels(Qor::PlayerArmy& army, bool archers) {
  std::vector<int> levels;
  // A place in the unit list can be null and is then skipped. The levels keep the order of the
  // list.
  for (int i = 0; i < army.Units().Count(); ++i)
    if (Qor::Fighter* unit = army.Units()[i]; unit && test::IsArcher(*unit) == archers)
      levels.push_back(unit->Object().GetComponent<Qor::EquipmentDisplay>()->Level());
  return levels;
}

TEST(ShopWithCoins, NewPlayerWithFiveCoinsIsRefusedAWarriorAndTheTipHidesAfterOneSecond) {
  ShopWorld world;
  ASSERT_EQ(world.Balance(), 5);
  EXPECT_EQ(world.Tip(), "");
  const int clicks = ClickPlays();
  world.Buy("BuyWarrior");
  const double pressed = world.Now();
  EXPECT_EQ(world.Tip(), Shop::kNotEnoughCoinsTip);
  EXPECT_EQ(ClickPlays(), clicks + 1) << "every press clicks";
  EXPECT_EQ(Plays(world.Shop().purchaseSound), 0) << "a refusal plays no purchase sound";
  EXPECT_EQ(world.Balance(), 5);
  EXPECT_EQ(world.Army().Units().Count(), 2);
  // Expecting kAbsent and not 0 means the refusal must not write these keys at all. The two
  // starting units are not stored at this point either.
  EXPECT_EQ(world.Stored(Keys::kWarriorsBought), kAbsent);
  EXPECT_EQ(world.Stored(Keys::kWarriorCount), kAbsent);
  // Stops just before the tip's one second is over, while the text must still stand. The 0.1 s
  // that follows carries the clock past it, to about 1.05 s.
  ASSERT_TRUE(world.Until([&] { return world.Now() - pressed >= 0.95; }, 2));
  EXPECT_EQ(world.Tip(), Shop::kNotEnoughCoinsTip);
  world.Advance(0.1);
  EXPECT_EQ(world.Tip(), "");
}

// Every card of the table: its price paid, its stored level up by one, its level label up by
// one from where its row's offset puts it (a new player's warrior card shows 2, the archer 0,
// the upgrades 1), and one more unit on the field for a unit card.
TEST(ShopWithCoins, EachPurchasePaysItsPriceAndRewritesItsLabels) {
  const int cards = static_cast<int>(Qor::Content::kPurchases.size());
  const std::string firstPrice = std::to_string(Qor::Content::kStandardPrice.basePrice);  // 10
  for (int index = 0; index < cards; ++index) {
    const Qor::Purchase& bought = Qor::Content::kPurchases[index];
    SCOPED_TRACE(bought.handler);
    // Each card gets a fresh world holding exactly the price, so purchases do not add up between
    // cards, and having just enough is shown to be enough.
    ShopWorld world(SavedRun{.coins = Qor::Content::kStandardPrice.basePrice, .tutorialDone = true});
    for (int i = 0; i < cards; ++i) {
      EXPECT_EQ(world.PriceText(i), firstPrice);
      EXPECT_EQ(world.LevelText(i), std::to_string(Qor::Content::kPurchases[i].levelLabelOffset));
    }
    const int clicks = ClickPlays();
    world.Buy(bought.handler);
    EXPECT_EQ(ClickPlays(), clicks + 1);
    EXPECT_EQ(Plays(world.Shop().purchaseSound), 1);
    EXPECT_EQ(world.Balance(), 0);
    EXPECT_EQ(world.Stored(Keys::kCoins), 0);
    EXPECT_EQ(world.Stored(bought.levelKey), 1);
    EXPECT_EQ(world.Tip(), "");
    for (int i = 0; i < cards; ++i) {
      // The growth is the float just below 1.4, so 10 times it is a little under 14 and truncates
      // to 13. The other cards keep their price, since each one counts its own level.
      EXPECT_EQ(world.PriceText(i), i == index ? "13" : firstPrice) << "price " << i;
      EXPECT_EQ(world.LevelText(i), std::to_string(Qor::Content::kPurchases[i].levelLabelOffset + (i == index ? 1 : 0))) << "level " << i;
    }
    world.Advance(0.1);
    // The army starts with 2 units. A unit card makes it 3, while an upgrade recreates the army
    // and leaves it at 2.
    const int unitsAfter = 2 + (bought.grant == Qor::Grant::Unit ? 1 : 0);
    EXPECT_EQ(world.Army().Units().Count(), unitsAfter);
    EXPECT_EQ(world.Army().FieldedUnits(), unitsAfter);
  }
}

TEST(ShopWithCoins, PricesGrowWithEveryPurchaseAndSurviveARestart) {
  ShopWorld world(SavedRun{.coins = 1000, .tutorialDone = true});
  // Five prices for four purchases: the last is what the card asks after the fourth. The run pays
  // 10 + 13 + 19 + 27 = 69 and keeps 931 coins.
  const char* warriorPrices[] = {"10", "13", "19", "27", "38"};
  int32_t balance = 1000;
  for (int bought = 0; bought < 4; ++bought) {
    ASSERT_EQ(world.PriceText("BuyWarrior"), warriorPrices[bought]);
    world.Buy("BuyWarrior");
    balance -= std::stoi(warriorPrices[bought]);
    EXPECT_EQ(world.Balance(), balance);
  }
  EXPECT_EQ(world.PriceText("BuyWarrior"), "38");
  // The label is the row's offset plus the stored level, 2 + 4. The warrior count on the next line
  // is a separate saved value that comes to the same number here, 2 starting warriors and 4
  // bought.
  EXPECT_EQ(world.LevelText("BuyWarrior"), "6");
  EXPECT_EQ(world.Stored(Keys::kWarriorCount), 6);
  world.Advance(0.1);
  // From here on the values can only come from what was stored, so the price, label, balance and
  // army must be rebuilt from the save.
  world.Restart();
  world.Advance(0.1);
  EXPECT_EQ(world.PriceText("BuyWarrior"), "38");
  EXPECT_EQ(world.LevelText("BuyWarrior"), "6");
  EXPECT_EQ(world.Balance(), balance);
  EXPECT_EQ(world.Army().Units().Count(), 6);
}

TEST(ShopWithCoins, NewUnitsStandOnTheNextPlacesAtOnce) {
  ShopWorld world(SavedRun{.coins = 100, .warriors = 2, .archers = 1, .tutorialDone = true});
  world.Buy("BuyWarrior");
  // No time is advanced after the purchase, so the new unit must already be listed and in place
  // when the press returns.
  Qor::PlayerArmy& army = world.Army();
  ASSERT_EQ(army.Units().Count(), 4);
  Qor::Fighter* added = army.Units()[3];
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(test::IsArcher(*added));
  // Places are counted from 0: the three earlier units hold 0 to 2, and the new one belongs on 3.
  const qor::engine::Transform* place = Qor::SceneServices::Find<Qor::StageManager>()->CurrentStage()->PlayerPoint(3);
  ASSERT_NE(place, nullptr);
  const qor::engine::Vec3 at = added->GetTransform().Position();
  EXPECT_NEAR(at.x, place->Position().x, 1e-3);
  EXPECT_NEAR(at.z, place->Position().z, 1e-3);
  EXPECT_EQ(army.Count(test::kWarriorKind), 3);
  EXPECT_EQ(army.Count(test::kArcherKind), 1);
  EXPECT_EQ(world.Stored(Keys::kWarriorCount), 3);
  EXPECT_EQ(world.Stored(Keys::kArcherCount), 1);
}

TEST(ShopWithCoins, AnUpgradeRecreatesTheArmySoEveryUnitShowsTheNewLevel) {
  ShopWorld world(SavedRun{.coins = 100, .warriors = 3, .archers = 2, .tutorialDone = true});
  Qor::PlayerArmy& army = world.Army();
  // Taken before the upgrade, so that the check after it can show that none of these five objects
  // was reused.
  const auto before = UnitsOf(army);
  ASSERT_EQ(before.size(), 5u);
  EXPECT_EQ(ShownLevels(army, false), (std::vector<int>{0, 0, 0}));

  world.Buy("UpgradeWarriors");
  world.Advance(0.1);
  for (const auto& unit : before) EXPECT_FALSE(unit.Get()) << "an old unit outlived the upgrade";
  EXPECT_EQ(army.Units().Count(), 5);
  EXPECT_EQ(army.FieldedUnits(), 5);
  // Comparing whole lists checks the number of units of the kind as well as their levels. The
  // archers were recreated too but still show 0, so each kind reads its own upgrade level.
  EXPECT_EQ(ShownLevels(army, false), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(ShownLevels(army, true), (std::vector<int>{0, 0}));

  world.Buy("UpgradeArchers");
  world.Advance(0.1);
  EXPECT_EQ(ShownLevels(army, true), (std::vector<int>{1, 1}));
  EXPECT_EQ(world.Stored(Keys::kWarriorCount), 3) << "an upgrade buys no unit";
}

TEST(ShopWithCoins, AFullArmyRefusesUnitsWithItsCapTipAndSpendsNothing) {
  struct Case {
    const char* handler;
    const char* tip;
  };
  // Each card keeps its own text; the warrior's names the cap.
  for (const Case c : {Case{"BuyWarrior", "Army is full (55)"}, Case{"BuyArcher", "Army full"}}) {
    SCOPED_TRACE(c.handler);
    // With a cap of 55 this is 50 warriors and 5 archers. The 1000 coins rule out money as the
    // reason for the refusal.
    ShopWorld world(SavedRun{.coins = 1000, .warriors = Qor::kArmyCap - 5, .archers = 5, .tutorialDone = true});
    ASSERT_EQ(world.Army().FieldedUnits(), Qor::kArmyCap);
    world.Buy(c.handler);
    EXPECT_EQ(world.Tip(), c.tip);
    EXPECT_EQ(world.Balance(), 1000);
    EXPECT_EQ(world.Army().Units().Count(), Qor::kArmyCap);
    // Only the unit counts were seeded, so a purchase counter that appears here would have been
    // written by the refused press.
    EXPECT_EQ(world.Stored(Keys::kWarriorsBought), kAbsent);
    EXPECT_EQ(world.Stored(Keys::kArchersBought), kAbsent);
    EXPECT_EQ(world.Stored(Keys::kWarriorCount), Qor::kArmyCap - 5);
  }
}

TEST(ShopWithCoins, TheLastUnitUnderTheCapIsSoldAndTheNextIsNot) {
  // One place is left: 52 warriors and 2 archers make 54 of 55. The archer fills it, and the
  // warrior after it meets the cap.
  ShopWorld world(SavedRun{.coins = 1000, .warriors = Qor::kArmyCap - 3, .archers = 2, .tutorialDone = true});
  world.Buy("BuyArcher");
  EXPECT_EQ(world.Army().FieldedUnits(), Qor::kArmyCap);
  EXPECT_EQ(world.Tip(), "");
  const int32_t balance = world.Balance();
  world.Buy("BuyWarrior");
  EXPECT_EQ(world.Tip(), test::CapTip("BuyWarrior"));
  EXPECT_EQ(world.Balance(), balance);
  EXPECT_EQ(world.Army().FieldedUnits(), Qor::kArmyCap);
}

TEST(ShopTips, ASecondRefusalWithinOneSecondOnlyReplacesTheText) {
  // Ten coins would pay for either unit, so both refusals come from the cap and their tips can be
  // told apart by card.
  ShopWorld world(SavedRun{.coins = 10, .warriors = Qor::kArmyCap, .tutorialDone = true});
  world.Buy("BuyWarrior");
  const double first = world.Now();
  EXPECT_EQ(world.Tip(), test::CapTip("BuyWarrior"));
  // The second refusal comes half a second into the first tip. If it restarted the delay, its text
  // would stay until about 1.5 s, and the check at about 1.05 s would fail.
  world.Advance(0.5);
  world.Buy("BuyArcher");
  EXPECT_EQ(world.Tip(), test::CapTip("BuyArcher"));
  ASSERT_TRUE(world.Until([&] { return world.Now() - first >= 0.95; }, 2));
  EXPECT_EQ(world.Tip(), test::CapTip("BuyArcher"));
  world.Advance(0.1);
  EXPECT_EQ(world.Tip(), "") << "the hide scheduled by the first refusal stands";
  // A refusal after the hide schedules its own.
  world.Buy("BuyWarrior");
  const double third = world.Now();
  ASSERT_TRUE(world.Until([&] { return world.Now() - third >= 0.95; }, 2));
  EXPECT_EQ(world.Tip(), test::CapTip("BuyWarrior"));
  world.Advance(0.1);
  EXPECT_EQ(world.Tip(), "");
}

TEST(ShopAdIcons, WithoutMonetisationEveryPriceShowsAndNoIcon) {
  ShopWorld world(SavedRun{.tutorialDone = true});
  // Two seconds pass first, so that an icon switched on late in the start would be caught as well.
  world.Advance(2);
  for (int i = 0; i < static_cast<int>(Qor::Content::kPurchases.size()); ++i) {
    EXPECT_TRUE(world.PriceShown(i)) << i;
    EXPECT_FALSE(world.AdIconShown(i)) << i;
  }
}

// Monetisation from the stored mark at start, or switched on during the run through the gate's
// event, gives the same shop: videos for both upgrades, and for the units the player cannot pay.
TEST(ShopAdIcons, IconsFollowMonetisationAndTheBalance) {
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "mark stored at start" : "switched on during the run");
    ShopWorld world(SavedRun{.tutorialDone = true, .monetised = atStart});
    if (atStart) world.WaitForRewardedVideo();
    else world.SwitchMonetisationOn();
    // 5 coins fall short of the first price of 10, so the unit cards offer a video along with the
    // upgrades.
    ASSERT_EQ(world.Balance(), 5);
    const int cards = static_cast<int>(Qor::Content::kPurchases.size());
    for (int i = 0; i < cards; ++i) {
      EXPECT_TRUE(world.AdIconShown(i)) << i;
      EXPECT_FALSE(world.PriceShown(i)) << i;
    }
    // Exactly the price: a unit counts as affordable when the balance equals what it costs.
    world.SetBalance(10);
    for (int i = 0; i < cards; ++i) {
      if (Qor::Content::kPurchases[i].grant == Qor::Grant::Upgrade) {
        EXPECT_TRUE(world.AdIconShown(i)) << "upgrades are always videos";
        continue;
      }
      EXPECT_FALSE(world.AdIconShown(i)) << "unit " << i << " is affordable";
      EXPECT_TRUE(world.PriceShown(i)) << i;
    }
    // A coin purchase announces the balance before the level rises, so the icon is reckoned
    // against the old price: 12 left covers 10, and the icon waits for the next change.
    world.SetBalance(22);
    world.Buy("BuyWarrior");
    EXPECT_EQ(world.Balance(), 12);
    EXPECT_EQ(world.PriceText("BuyWarrior"), "13");
    EXPECT_FALSE(world.AdIconShown("BuyWarrior"));
    // The amount does not change, but setting it announces the balance again. This time the icon
    // is reckoned against the new price, and 12 does not cover 13.
    world.SetBalance(12);
    EXPECT_TRUE(world.AdIconShown("BuyWarrior"));
    EXPECT_FALSE(world.PriceShown("BuyWarrior"));
  }
}

TEST(ShopAdIcons, TheTutorialKeepsUnitVideosClosedUntilItEnds) {
  ShopWorld world;  // a first run: the tutorial is at step 0
  world.SwitchMonetisationOn();
  ASSERT_NE(world.Tutorial(), nullptr);
  for (const Qor::TutorialStep step : {Qor::TutorialStep::StartFirstBattle, Qor::TutorialStep::StartNextBattle}) {
    SCOPED_TRACE(static_cast<int>(step));
    world.Tutorial()->GoToStep(step, true);
    // Announces the balance again, so the icons are reckoned under the step that was just set.
    world.SetBalance(5);
    EXPECT_FALSE(world.AdIconShown("BuyWarrior"));
    EXPECT_FALSE(world.AdIconShown("BuyArcher"));
    EXPECT_TRUE(world.PriceShown("BuyWarrior"));
    EXPECT_TRUE(world.AdIconShown("UpgradeWarriors"));
    // The press follows the same rule as the icon: with unit videos closed, 5 coins lead to the
    // tip and not to a video.
    world.Buy("BuyArcher");
    EXPECT_FALSE(world.VideoShowing());
    EXPECT_EQ(world.Tip(), Shop::kNotEnoughCoinsTip);
    // Lets the tip run out, so the one read in the next round comes from that round's own press.
    world.Advance(1.1);
  }
  // Upgrades are not gated by the tutorial.
  world.Buy("UpgradeWarriors");
  EXPECT_TRUE(world.VideoShowing());
}

TEST(ShopVideos, EachButtonOffersAVideoAndOnlyAnEarnedRewardGrantsIt) {
  for (const Qor::Purchase& p : Qor::Content::kPurchases)
    for (const Viewer viewer : {Viewer::Completes, Viewer::ClosesEarly, Viewer::FailsThenCloses}) {
      SCOPED_TRACE(::testing::Message() << p.handler << " viewer " << static_cast<int>(viewer));
      const int unitsAfter = 2 + (p.grant == Qor::Grant::Unit ? 1 : 0);
      ShopWorld world(SavedRun{.tutorialDone = true, .monetised = true});
      world.WaitForRewardedVideo();
      world.Buy(p.handler);
      ASSERT_TRUE(world.VideoShowing());
      EXPECT_EQ(world.Press("BuyWarrior"), PressOutcome::Covered) << "the video takes every press";
      // The outcome has arrived by the time this returns, so the checks below need no further
      // wait.
      world.Watch(viewer);
      const bool earned = viewer == Viewer::Completes;
      // Without an earned reward the level key is never written, which is stricter than finding it
      // at 0.
      EXPECT_EQ(world.Stored(p.levelKey), earned ? 1 : kAbsent);
      EXPECT_EQ(world.Army().Units().Count(), earned ? unitsAfter : 2);
      EXPECT_EQ(world.Balance(), 5) << "a video costs no coins";
      EXPECT_EQ(world.Tip(), "") << "a missed reward shows no tip";
      EXPECT_FALSE(world.VideoShowing());
    }
}

TEST(ShopVideos, NoVideoReadyGrantsNothingAndShowsNoTip) {
  for (const char* handler : test::kShopHandlers) {
    SCOPED_TRACE(handler);
    ShopWorld world(SavedRun{.tutorialDone = true, .monetised = true});
    world.WaitForRewardedVideo();
    // The video is made ready first and taken away only now, so the press meets a monetised shop
    // at the moment it has nothing to show.
    world.Ads().SetAvailable(AdFormat::Rewarded, false);
    world.Buy(handler);
    // Longer than the half second a reward takes to arrive, so a grant that came late would be
    // seen below.
    world.Advance(0.6);
    EXPECT_FALSE(world.VideoShowing());
    EXPECT_EQ(world.Tip(), "");
    EXPECT_EQ(world.Army().Units().Count(), 2);
    for (const Qor::Purchase& purchase : Qor::Content::kPurchases)
      EXPECT_EQ(world.Stored(purchase.levelKey), kAbsent) << purchase.levelKey;
  }
}

TEST(ShopVideos, UpgradesGoToAVideoEvenWhenTheCoinsWouldCoverThem) {
  ShopWorld world(SavedRun{.coins = 100, .tutorialDone = true, .monetised = true});
  world.WaitForRewardedVideo();
  world.Buy("UpgradeArchers");
  world.Watch(Viewer::Completes);
  EXPECT_EQ(world.Balance(), 100);
  EXPECT_EQ(world.Stored(Keys::kArcherLevel), 1);
  const int card = Qor::Content::PurchaseIndex("UpgradeArchers");
  // The label is the offset 1 plus the new level 1. A level earned by video raises the price just
  // as a paid one does, from 10 to 13.
  EXPECT_EQ(world.LevelText(card), "2");
  EXPECT_EQ(world.PriceText(card), "13");
  // Affordable units are still paid in coins.
  world.Buy("BuyArcher");
  EXPECT_FALSE(world.VideoShowing());
  EXPECT_EQ(world.Balance(), 90);
}

TEST(ShopVideos, AnEarnedRewardWithAFullArmyEndsInTheCapTip) {
  // 40 warriors and 15 archers fill the 55 places. The press does not look at the cap, so the
  // refusal comes only when the reward is handed over.
  ShopWorld world(SavedRun{.warriors = Qor::kArmyCap - 15, .archers = 15, .tutorialDone = true, .monetised = true});
  world.WaitForRewardedVideo();
  world.Buy("BuyArcher");
  ASSERT_TRUE(world.VideoShowing()) << "the video is offered even to a full army";
  world.Watch(Viewer::Completes);
  EXPECT_EQ(world.Tip(), test::CapTip("BuyArcher"));
  EXPECT_EQ(world.Army().FieldedUnits(), Qor::kArmyCap);
  EXPECT_EQ(world.Stored(Keys::kArchersBought), kAbsent);
  EXPECT_EQ(world.Balance(), 5);
}

// The army is measured when the reward arrives, not at the click: a unit bought with coins in
// the half second before the reward cannot carry the army past its cap.
TEST(ShopVideos, ARewardArrivingAfterTheArmyFilledUpIsRefused) {
  ShopWorld world(SavedRun{.warriors = Qor::kArmyCap - 3, .archers = 2, .tutorialDone = true, .monetised = true});
  world.WaitForRewardedVideo();
  world.Buy("BuyArcher");  // one short of the cap, and 5 coins: a video
  ASSERT_TRUE(world.VideoShowing());
  // The video is closed but its reward is still on the way. All that follows up to the full army
  // has to fit into that half second, so only one frame is advanced.
  world.Ads().Complete();
  // The key and the frame after it lift the balance from 5 to more than 10, enough to pay for a
  // warrior in coins.
  world.GetEngine().GetInput().PressKey(qor::engine::Key::E);
  world.Advance(1.0 / 60);
  ASSERT_GT(world.Balance(), 10);
  world.Buy("BuyWarrior");
  ASSERT_EQ(world.Army().FieldedUnits(), Qor::kArmyCap);
  world.Advance(0.6);
  EXPECT_EQ(world.Tip(), test::CapTip("BuyArcher"));
  EXPECT_EQ(world.Army().FieldedUnits(), Qor::kArmyCap);
  EXPECT_EQ(world.Army().Units().Count(), Qor::kArmyCap);
  EXPECT_EQ(world.Stored(Keys::kArcherCount), 2);
  // The level kept in memory stays 0 as well, so the refused reward has not raised the archer's
  // price.
  EXPECT_EQ(world.Shop().PurchaseLevels()[Qor::Content::PurchaseIndex("BuyArcher")], 0);
}

TEST(ShopVideos, ARewardForAShopThatIsGoneDoesNothing) {
  ShopWorld world(SavedRun{.tutorialDone = true, .monetised = true});
  world.WaitForRewardedVideo();
  world.Buy("BuyWarrior");
  world.Ads().Complete();
  // The shop goes between the video's close and its reward, without waiting for a frame. The
  // second that follows covers the moment the reward would have arrived.
  world.GetScene().DestroyNow(world.Shop().Object());
  world.Advance(1);
  // Its listeners went with it: announcements after it are heard by no dead shop.
  world.Purse().AddCoins(1);
  Qor::StartupGate::Instance()->adsEnabled.Raise();
  EXPECT_EQ(world.Stored(Keys::kWarriorsBought), kAbsent);
  EXPECT_EQ(world.Stored(Keys::kWarriorCount), kAbsent);
  EXPECT_EQ(world.Army().Units().Count(), 2);
}

// A reload (or a new process) in the half second between the video's close and its outcome:
// the outcome is lost with the old scene, and must not leak into the next video.
TEST(ShopVideos, AReloadBeforeTheRewardArrivesGrantsNothingNowOrLater) {
  for (const bool newProcess : {false, true}) {
    SCOPED_TRACE(newProcess ? "restart" : "scene reload");
    ShopWorld world(SavedRun{.tutorialDone = true, .monetised = true});
    world.WaitForRewardedVideo();
    world.Buy("BuyWarrior");
    world.Ads().Complete();
    // Still inside the half second, so the reward is pending when the scene is replaced.
    world.Advance(0.2);
    if (newProcess) world.Restart();
    else world.GetEngine().LoadScene(0);
    // Runs well past the time the old reward was due, so one that outlived the scene would have
    // been granted by now.
    world.Advance(1);
    EXPECT_EQ(world.Stored(Keys::kWarriorsBought), kAbsent);
    EXPECT_EQ(world.Army().Units().Count(), 2);

    world.WaitForRewardedVideo();
    world.Buy("BuyWarrior");
    world.Watch(Viewer::ClosesEarly);
    EXPECT_EQ(world.Stored(Keys::kWarriorsBought), kAbsent) << "a video closed early earned a reward";
    EXPECT_EQ(world.Army().Units().Count(), 2);

    world.WaitForRewardedVideo();
    world.Buy("BuyWarrior");
    // Shows that the new shop still grants rewards, so the empty results above do not come from a
    // shop that stopped listening. A stored 1, not 2, means the lost reward is not paid out late.
    world.Watch(Viewer::Completes);
    EXPECT_EQ(world.Stored(Keys::kWarriorsBought), 1);
    EXPECT_EQ(world.Army().Units().Count(), 3);
  }
}

}  // namespace

// How a card reads and what a press on it does, side by side: a greyed price is only a look, so
// the press still answers with the tip (or buys, or starts the video) exactly as before.
TEST(ShopLooks, ACardIsGreyedOnlyWhenTheCoinsFallShortAndNoVideoStandsIn) {
  enum class Press { Tip, Bought, Video };
  struct Case {
    const char* what;
    SavedRun run;
    // Set once the scene is running, so the look has to follow the change of balance and not just
    // the value loaded at start.
    int32_t balance;
    const char* handler;
    Qor::CardLook look;
    Press press;
  };
  const SavedRun plain{.tutorialDone = true};
  const SavedRun monetised{.tutorialDone = true, .monetised = true};
  const SavedRun firstRunMonetised{.monetised = true};  // the tutorial keeps unit videos closed
  // The archer rows at 9 and 10 coins mark the edge: one coin short is refused, and the exact
  // price buys. The two rows at 50 coins with ads on show that coins settle a unit card but not an
  // upgrade.
  const Case cases[] = {
      {"a new player's 5 coins", SavedRun{}, 5, "BuyArcher", Qor::CardLook::Unaffordable, Press::Tip},
      {"one coin short", plain, 9, "BuyArcher", Qor::CardLook::Unaffordable, Press::Tip},
      {"the exact price", plain, 10, "BuyArcher", Qor::CardLook::Affordable, Press::Bought},
      {"an upgrade out of reach", plain, 9, "UpgradeArchers", Qor::CardLook::Unaffordable, Press::Tip},
      {"an upgrade in reach", plain, 50, "UpgradeWarriors", Qor::CardLook::Affordable, Press::Bought},
      {"a unit video for the coins missing", monetised, 5, "BuyWarrior", Qor::CardLook::Video, Press::Video},
      {"a unit the coins cover, ads on", monetised, 50, "BuyWarrior", Qor::CardLook::Affordable, Press::Bought},
      {"an upgrade is always a video", monetised, 50, "UpgradeArchers", Qor::CardLook::Video, Press::Video},
      {"no unit video during the tutorial", firstRunMonetised, 5, "BuyArcher", Qor::CardLook::Unaffordable, Press::Tip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShopWorld world(c.run);
    if (c.run.monetised) world.WaitForRewardedVideo();
    // A run with the tutorial done has none to move. The step is set before the balance, so the
    // announcement that follows is judged under it.
    if (world.Tutorial()) world.Tutorial()->GoToStep(Qor::TutorialStep::BuyAnArcher, true);  // the archer card open
    world.SetBalance(c.balance);
    const int card = ShopWorld::Card(c.handler);
    Qor::Shop& shop = world.Shop();
    ASSERT_EQ(shop.LookOf(card), c.look);
    const Shop::Card& parts = shop.cards.at(card);
    // A video card keeps the affordable colours, though its price is hidden and it does not pulse.
    // Only the unaffordable look changes the colours.
    const Qor::PriceColours& shown = c.look == Qor::CardLook::Unaffordable ? shop.unaffordableColours : shop.affordableColours;
    EXPECT_EQ(parts.priceBack.Get()->color, shown.back);
    EXPECT_EQ(parts.price.Get()->color, shown.text);
    EXPECT_EQ(parts.pulse.Get()->Enabled(), c.look == Qor::CardLook::Affordable) << "only a card the coins cover pulses";
    EXPECT_EQ(world.PriceShown(card), c.look != Qor::CardLook::Video);

    const int32_t before = world.Balance();
    const int32_t levelBefore = shop.PurchaseLevels().at(card);
    // Read before the press, because a purchase raises the level and with it the price PriceOf
    // gives.
    const int32_t price = shop.PriceOf(card);
    ASSERT_EQ(world.Press(c.handler), PressOutcome::Pressed) << "a greyed card still takes the press";
    switch (c.press) {
      case Press::Tip:
        EXPECT_EQ(world.Tip(), Shop::kNotEnoughCoinsTip);
        EXPECT_EQ(world.Balance(), before);
        break;
      case Press::Bought:
        EXPECT_EQ(world.Balance(), before - price);
        EXPECT_EQ(shop.PurchaseLevels().at(card), levelBefore + 1);
        EXPECT_EQ(world.Tip(), "");
        break;
      case Press::Video:
        EXPECT_TRUE(world.VideoShowing());
        // The press has only started the video, so no coins may have moved.
        EXPECT_EQ(world.Balance(), before);
        break;
    }
  }
}

// The look follows every change of the balance and of the price: a purchase that leaves too
// little for the next one greys its card, and coins coming in light it again.
TEST(ShopLooks, TheLookFollowsTheBalanceAndTheRisingPrice) {
  ShopWorld world(SavedRun{.tutorialDone = true});
  const int archer = ShopWorld::Card("BuyArcher");
  // Enough for one archer with 10 left over. That still pays for a warrior, whose own level has
  // not risen, but not for an archer at the raised price.
  world.SetBalance(20);
  EXPECT_EQ(world.Shop().LookOf(archer), Qor::CardLook::Affordable);
  world.Buy("BuyArcher");  // 10 paid, the next archer costs 14
  ASSERT_EQ(world.Balance(), 10);
  EXPECT_EQ(world.Shop().LookOf(archer), Qor::CardLook::Unaffordable);
  EXPECT_FALSE(world.Shop().cards.at(archer).pulse.Get()->Enabled());
  EXPECT_EQ(world.Shop().LookOf(ShopWorld::Card("BuyWarrior")), Qor::CardLook::Affordable) << "10 still covers a warrior";
  world.Purse().AddCoins(4);
  EXPECT_EQ(world.Shop().LookOf(archer), Qor::CardLook::Affordable);
  EXPECT_TRUE(world.Shop().cards.at(archer).pulse.Get()->Enabled());
}

// Beside each number its explanation, never on it: the coin ends before the price begins (the
// price grows to the right, so no number of digits reaches the coin), and the count or level
// keeps its plain number with a caption of its own just left of it.
TEST(ShopLayout, CoinsAndCaptionsSitBesideTheNumbersTheyExplain) {
  ShopWorld world(SavedRun{.tutorialDone = true});
  world.SetBalance(12345678);
  // Each price is about 1.4 times the last, so the coins run out long before 99 presses and the
  // rest are refused. What matters is the long price left on the card.
  for (int i = 0; i < 99; ++i) world.Buy("UpgradeWarriors");  // a price of many digits
  // Gives the lower and upper corners of the object's rectangle, worked out from its centre and
  // half its size.
  auto box = [](const qor::engine::GameObject& object) {
    const auto* rect = object.GetComponent<qor::engine::UiRect>();
    return std::pair{rect->Center() - rect->size * 0.5f, rect->Center() + rect->size * 0.5f};
  };
  // Searches direct children only. It returns a reference and so has no way to answer none: a
  // missing child throws, and the test fails with the name it looked for.
  auto child = [](const qor::engine::GameObject& parent, const std::string& name) -> const qor::engine::GameObject& {
    for (const qor::engine::Transform* c : parent.GetTransform().Children())
      if (c->Object().Name() == name) return c->Object();
    throw std::runtime_error("no " + name);
  };
  for (int card = 0; card < static_cast<int>(Qor::Content::kPurchases.size()); ++card) {
    SCOPED_TRACE(Qor::Content::kPurchases[card].handler);
    const Shop::Card& parts = world.Shop().cards.at(card);
    const qor::engine::Label& price = *parts.price.Get();
    // The boxes below are the labels' rectangles, not the drawn digits. Left alignment makes the
    // left edge of the box the place where the digits start, however many there are.
    EXPECT_EQ(price.align, qor::engine::TextAlign::Left) << "a centred price grows into its coin";
    const auto [priceMin, priceMax] = box(price.Object());
    const auto [coinMin, coinMax] = box(child(price.Object(), "Coin"));
    EXPECT_GE(priceMin.x - coinMax.x, 4.0f) << "the price starts right after the coin, with a gap";

    const qor::engine::Label& level = *parts.level.Get();
    EXPECT_EQ(level.text.find_first_not_of("0123456789"), std::string::npos) << level.text;
    // The caption is a sibling of the number, so it is looked up through the number's parent.
    const qor::engine::GameObject& caption = child(level.Object().GetTransform().Parent()->Object(), "LevelCaption");
    EXPECT_EQ(caption.GetComponent<qor::engine::Label>()->text,
              Qor::Content::kPurchases[card].grant == Qor::Grant::Unit ? "x" : "Lv");
    EXPECT_LE(box(caption).second.x, box(level.Object()).first.x) << "the caption ends where the number starts";
  }
  // Guards the setup: the price must really have reached six digits, or the checks above would
  // have measured a short number.
  EXPECT_GE(world.PriceText("UpgradeWarriors").size(), 6u);
}
