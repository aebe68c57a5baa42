/*
 * Checks automated play from a single buying decision up to the built program. Hand-made shop
 * views go through BuyingPolicy::Choose without a game; a real game then makes a whole GoShopping
 * trip, and Look reads the shop again so that the balance can be held against the trip's own
 * count. The campaign tests start a game, hand it to a Campaign and judge the summary that Play
 * returns, while the text test fills such summaries by hand. The last test runs the executable as
 * a child process and judges its first output line and its exit code.
 */
#include "app/campaign.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/buying_policy.h"
#include "app/child_process.h"
#include "app/game.h"
#include "content/purchases.h"
#include "economy/price_table.h"
#include "level/player_army.h"
#include "platform/temp_dir.h"
#include "screens/main_menu.h"

namespace {

using Qor::App::BuyingPolicy;

// Four of the shop's cards as the policy sees them (units first, then upgrades), with the given
// prices, left to right.
BuyingPolicy::ShopView Shop(int32_t balance, std::array<int32_t, 4> prices) {
  // The loop below indexes kPurchases once per price, so a shorter table has to stop the build
  // rather than be read past its end.
  static_assert(Qor::Content::kPurchases.size() >= 4);
  BuyingPolicy::ShopView view;
  view.balance = balance;
  view.armySize = 2;
  view.armyCap = Qor::kArmyCap;
  for (size_t i = 0; i < prices.size(); ++i) {
    const Qor::Purchase& purchase = Qor::Content::kPurchases[i];
    // The two flags make a card that can be pressed and is paid in coins; the cases below change
    // them where they need something else.
    view.offers.push_back({purchase.handler, prices[i], purchase.grant == Qor::Grant::Unit, true, false});
  }
  return view;
}

TEST(BuyingPolicy, ChoosesTheCheapestPurchaseItMayMake) {
  struct Case {
    const char* name;
    BuyingPolicy::ShopView view;
    int videosWatched;
    std::optional<int> index;
    bool video;
  };
  // These helpers take the view by value and return the changed copy, so they can be nested and no
  // case alters another.
  auto withArmy = [](BuyingPolicy::ShopView v, int32_t size) { v.armySize = size; return v; };
  auto hidden = [](BuyingPolicy::ShopView v, int i) { v.offers[i].pressable = false; return v; };
  // Upgrades come by video whatever they cost, units only when the coins fall short. With 12 coins
  // and prices 10, 13, 20 and 30, the first unit is still paid in coins and the other three cards
  // ask for a video.
  auto videos = [](BuyingPolicy::ShopView v, bool ready) {
    for (BuyingPolicy::Offer& offer : v.offers) offer.video = !offer.unit || offer.price > v.balance;
    v.rewardedReady = ready;
    return v;
  };
  // A price equal to the balance is covered: 19 coins buy the card at 19. With a full army the two
  // units at 10 drop out, and the upgrade at 30 beats the one at 40.
  const Case cases[] = {
      {"cheapest wins", Shop(100, {30, 13, 20, 50}), 0, 1, false},
      {"a tie goes left", Shop(100, {13, 13, 13, 13}), 0, 0, false},
      {"only what the coins cover", Shop(19, {30, 25, 20, 19}), 0, 3, false},
      {"nothing affordable", Shop(5, {10, 10, 10, 10}), 0, std::nullopt, false},
      {"a full army buys no unit", withArmy(Shop(100, {10, 10, 40, 30}), Qor::kArmyCap), 0, 3, false},
      {"disabled cards are skipped", hidden(Shop(100, {10, 20, 30, 40}), 0), 0, 1, false},
      {"coins before a video", videos(Shop(12, {10, 13, 20, 30}), true), 0, 0, false},
      {"one video on the cheapest offer", videos(Shop(5, {13, 10, 20, 30}), true), 0, 1, true},
      {"one video per trip", videos(Shop(5, {13, 10, 20, 30}), true), 1, std::nullopt, false},
      {"no video ready", videos(Shop(5, {13, 10, 20, 30}), false), 0, std::nullopt, false},
      {"a full army takes upgrade videos only", withArmy(videos(Shop(5, {13, 10, 30, 20}), true), Qor::kArmyCap), 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto choice = BuyingPolicy::Choose(c.view, c.videosWatched);
    // Stops the test on a mismatch, so past the next line both optionals hold a value and can be
    // dereferenced.
    ASSERT_EQ(choice.has_value(), c.index.has_value());
    if (!choice) continue;
    EXPECT_EQ(choice->index, *c.index);
    EXPECT_EQ(choice->video, c.video);
  }
}

TEST(BuyingPolicy, ATripSpendsCoinsThroughTheShopButtons) {
  auto started = Qor::Game::Start(Qor::GameOptions{});
  ASSERT_TRUE(started.game) << started.error;
  Qor::Game& game = *started.game;
  game.GetEngine().GetInput().PressKey(qor::engine::Key::E);  // 1,440 coins more
  // The key press takes effect in a frame, so one has to run before the trip or the extra coins
  // would not be there to spend.
  game.Frame();
  const BuyingPolicy::Trip trip = BuyingPolicy::GoShopping(game);
  EXPECT_GT(trip.coinPurchases, 4);
  EXPECT_EQ(trip.videosWatched, 0);
  const auto after = BuyingPolicy::Look(game);
  ASSERT_TRUE(after);
  // Ties the trip's own count of coins spent to the balance the shop shows, so a purchase missed
  // or counted twice breaks the sum.
  EXPECT_EQ(after->balance, Qor::PriceTable::kStartingMoney + Qor::MainMenu::kDevelopmentCoins - trip.coinsSpent);
  EXPECT_FALSE(BuyingPolicy::Choose(*after, 0)) << "the trip ended with something still affordable";
  // The fallback of -1 keeps a count that was never stored from passing as a balance of 0.
  EXPECT_EQ(game.Save().GetInt("Coins", -1), after->balance);
}

TEST(Campaign, SummaryAndProgressLinesShowEveryFigureWithoutWrapping) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* name;
    Qor::App::CampaignSummary summary;
    int wanted;
    std::vector<std::string> summaryHas;
    std::string progress;
  };
  // Upgrade levels are stored from 0 and shown from 1, so the 0 of a new player reads as level 1.
  // Every level played is entered as won, which is why the progress lines expect "lost 0".
  auto with = [](int32_t coins, int32_t completed, int32_t warriorLevel, int32_t archerLevel, int played) {
    Qor::App::CampaignSummary s;
    s.coins = coins;
    s.completedLevels = completed;
    s.upgradeLevels.assign(Qor::Content::kUnitKinds.size(), 0);
    s.upgradeLevels[Qor::Content::KindIndex("warrior")] = warriorLevel;
    s.upgradeLevels[Qor::Content::KindIndex("archer")] = archerLevel;
    s.levelsPlayed = played;
    s.won = played;
    return s;
  };
  const std::string full(30, '#');
  // The bar has 30 places and rounds down: 1 of 10 levels fills 3, and 1073741823 of 2147483647
  // comes to just under 15 and fills 14. Both the product with 30 and the step from stored to
  // shown level would overflow 32 bits at these figures; a stored level of kMax is shown as kMax,
  // the same as kMax - 1.
  const Case cases[] = {
      {"a new player", with(5, 0, 0, 0, 0), 10, {"coins      5\n", "warrior level 1, archer level 1\n"},
       "[" + std::string(30, '.') + "] 0/10 levels (won 0, lost 0), 5 coins "},
      {"upgrade levels at the top", with(0, 3, kMax, kMax - 1, 1), 10, {"warrior level 2147483647, archer level 2147483647\n"},
       "[###" + std::string(27, '.') + "] 1/10 levels (won 1, lost 0), 0 coins "},
      {"everything at the top", with(kMax, kMax, kMax, kMax, kMax), kMax,
       {"(levels won in total: 2147483647)", "coins      2147483647\n", "warrior level 2147483647"},
       "[" + full + "] 2147483647/2147483647 levels (won 2147483647, lost 0), 2147483647 coins "},
      {"half of the most levels", with(kMin, 0, 0, 0, kMax / 2), kMax, {"coins      -2147483648\n"},
       "[" + std::string(14, '#') + std::string(16, '.') + "] 1073741823/2147483647 levels (won 1073741823, lost 0), -2147483648 coins "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Qor::App::SummaryText(c.summary, 1.5);
    for (const std::string& part : c.summaryHas) EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    // A shown level that wrapped past the largest int32_t would print with a minus sign.
    EXPECT_EQ(text.find("level -"), std::string::npos) << text;
    EXPECT_EQ(Qor::App::ProgressText(c.summary, c.wanted), c.progress);
  }
}

// Throws where a test would use ASSERT_TRUE, because that macro returns without a value and so
// cannot stand in a function that returns a summary.
Qor::App::CampaignSummary PlayCampaign(uint64_t seed, int levels) {
  Qor::GameOptions options;
  options.seed = seed;
  auto started = Qor::Game::Start(options);
  if (!started.game) throw std::runtime_error(started.error);
  return Qor::App::Campaign(*started.game).Play(levels);
}

TEST(Campaign, IsTheSameForTheSameSeed) {
  const auto first = PlayCampaign(11, 2);
  const auto second = PlayCampaign(11, 2);
  EXPECT_TRUE(first.error.empty()) << first.error;
  EXPECT_EQ(first.levelsPlayed, 2);
  EXPECT_EQ(first.won + first.lost, 2);
  // Holds because the game starts from a new player, with no levels completed before the campaign.
  EXPECT_EQ(first.completedLevels, first.won);
  EXPECT_GT(first.battles, first.stagesCleared);
  EXPECT_GT(first.coinPurchases, 0);
  EXPECT_GT(first.gameSeconds, 10);
  // Compares the summaries as a whole, while the message prints only time and coins; if those
  // agree, the difference lies in another member.
  EXPECT_TRUE(first == second) << "game time " << first.gameSeconds << " vs " << second.gameSeconds << ", coins "
                               << first.coins << " vs " << second.coins;
}

// A game that cannot go on (a level that cannot be laid out halts it) ends the campaign at once
// with its reason, instead of waiting out every screen's time limit on frames that do nothing.
TEST(Campaign, AHaltedGameEndsTheCampaignWithItsReason) {
  auto started = Qor::Game::Start(Qor::GameOptions{});
  ASSERT_TRUE(started.game) << started.error;
  Qor::Game& game = *started.game;
  Qor::App::Campaign campaign(game);
  // One level is played first so that the halt meets a campaign under way, with game time already
  // on the clock.
  ASSERT_EQ(campaign.Play(1).levelsPlayed, 1);
  const double stopped = game.GetEngine().GetTime().time;
  game.GetEngine().Halt("level 2 on stage look 'desert' cannot be laid out");
  const Qor::App::CampaignSummary summary = campaign.Play(3);
  EXPECT_EQ(summary.error, "level 2 on stage look 'desert' cannot be laid out");
  EXPECT_EQ(summary.levelsPlayed, 0);
  // Exact equality is meant: a single frame that advanced the clock after the halt would show. The
  // summary's time is the game's whole clock, including the first call to Play, whereas
  // levelsPlayed above counts the second call alone.
  EXPECT_EQ(summary.gameSeconds, stopped);
}

TEST(Campaign, SimPrintsASummaryAndFailsWhenTheGameCannotStart) {
  qor::test::ChildProcess sim({QOR_EXE, "sim", "--levels", "1", "--quiet", "--seed", "4"});
  ASSERT_TRUE(sim.Started());
  const auto first = sim.ReadLine(60);
  ASSERT_TRUE(first);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; with --quiet the summary has to be the first thing printed.
  EXPECT_EQ(first->rfind("levels     1 played", 0), 0u) << *first;
  EXPECT_EQ(sim.Wait(60), 0);

  // A folder where the save should be: the game cannot open it.
  qor::test::TempDir dir;
  // The child gets the path of an existing folder as its save file, so the start fails in the
  // program itself and has to reach the caller as a nonzero exit code.
  qor::test::ChildProcess broken({QOR_EXE, "sim", "--levels", "1", "--quiet", "--save", dir.Path().string()});
  ASSERT_TRUE(broken.Started());
  EXPECT_FALSE(broken.ReadLine(30)) << "no summary without a game";
  EXPECT_NE(broken.Wait(), 0);
}

}  // namespace
