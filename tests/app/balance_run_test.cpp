// The balance report's rows, played on a small catalogue whose figures can be worked out by hand
// (tests/fixtures/catalogue/balance.json):
//   level 1: one ordinary stage and a final stage of one level-0 warrior each; +40 for a victory
//   level 2: a final stage of ten level-200 enemies and a boss, which no small army can touch;
//            +50 for a victory, nothing for a defeat, so the run ends in a wall of 30 defeats
// Prices start at 10 and grow by 1.4 per purchase (10, 13, 19, 27, ...); a new player holds 5
// coins and two warriors, and a killed enemy pays 5.

#include "app/balance_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/balance_policy.h"

namespace {

using Qor::App::BalancePolicy;
using Qor::App::BalanceRow;
using Qor::App::BalanceRun;

std::string Fixture() { return std::string(QOR_TEST_FIXTURES) + "/catalogue/balance.json"; }

struct Played {
  BalanceRun::Outcome outcome;
  double gameSeconds = 0;
};

Played Play(const std::string& policy, bool ads, int results, uint64_t seed = 1) {
  Qor::GameOptions options;
  options.seed = seed;
  options.catalogueFile = Fixture();
  Qor::Game::StartResult started = BalanceRun::StartGame(options, ads);
  if (!started.game) throw std::runtime_error(started.error);
  const std::optional<BalancePolicy> found = BalancePolicy::Find(policy);
  if (!found) throw std::runtime_error("no policy " + policy);
  BalanceRun run(*started.game, *found);
  Played played;
  played.outcome = run.Play(results);
  played.gameSeconds = started.game->GetEngine().GetTime().time;
  return played;
}

TEST(BalanceRun, TheAutoplayersFirstLevelsAsWorkedOutByHand) {
  const Played played = Play("cheapest", false, 40);
  ASSERT_TRUE(played.outcome.error.empty()) << played.outcome.error;
  ASSERT_EQ(played.outcome.rows.size(), 2u);
  EXPECT_EQ(played.outcome.results, 31) << "one victory, then the wall of 30 defeats ends the run";

  // Level 1: 5 coins buy nothing before the first battle; the cleared stage pays 5, and the
  // tutorial then asks for its archer (10), which the 10 coins cover. The final stage pays 5
  // more and the victory 40: 5 + 10 - 10 + 40 = 45 held. Nobody dies against a lone warrior.
  BalanceRow first;
  first.policy = "cheapest";
  first.ads = "off";
  first.seed = 1;
  first.level = 1;
  first.catalogueLevel = 1;
  first.result = "won";
  first.attempts = 1;
  first.battles = 2;
  first.stages = 2;
  first.kills = 2;
  first.coinsWin = 40;
  first.coinsKills = 10;
  first.coinsOut = 10;
  first.coinsHeld = 45;
  first.nextPrice = 10;  // the first warrior and both first upgrades
  first.purchases = 1;
  first.firstTripPurchases = 0;
  first.warriors = 2;
  first.archers = 1;
  first.warriorLevel = 1;
  first.archerLevel = 1;
  first.enemyLevel = 0;
  first.boss = 0;
  first.worstAlive = 100.0;
  first.worstStage = 1;
  first.tutorialArcher = 1;
  BalanceRow got = played.outcome.rows[0];
  EXPECT_GT(got.fightSeconds, 0);
  EXPECT_GT(got.waitSeconds, 0);
  got.fightSeconds = got.waitSeconds = 0;
  EXPECT_EQ(got, first) << Qor::App::CsvLine(got);

  // Level 2: the 45 coins buy, cheapest first and leftmost on a tie, a warrior (10), the warrior
  // upgrade (10), the archer upgrade (10) and a second warrior (13): 43 out, 2 held. Then 30
  // defeats that pay nothing and kill nothing.
  const BalanceRow& wall = played.outcome.rows[1];
  EXPECT_EQ(wall.level, 2);
  EXPECT_EQ(wall.catalogueLevel, 2);
  EXPECT_EQ(wall.result, "wall");
  EXPECT_EQ(wall.attempts, 30);
  EXPECT_EQ(wall.battles, 30);
  EXPECT_EQ(wall.stages, 1);
  EXPECT_EQ(wall.kills, 0);
  EXPECT_EQ(wall.coinsWin + wall.coinsKills + wall.coinsDefeats, 0);
  EXPECT_EQ(wall.purchases, 4);
  EXPECT_EQ(wall.firstTripPurchases, 4);
  EXPECT_EQ(wall.coinsOut, 43);
  EXPECT_EQ(wall.coinsHeld, 2);
  EXPECT_EQ(wall.nextPrice, 13);  // a third warrior costs 19, every other card 13
  EXPECT_EQ(wall.warriors, 4);
  EXPECT_EQ(wall.archers, 1);
  EXPECT_EQ(wall.warriorLevel, 2);
  EXPECT_EQ(wall.archerLevel, 2);
  EXPECT_EQ(wall.enemyLevel, 200);
  EXPECT_EQ(wall.boss, 1);
  EXPECT_FALSE(wall.worstAlive) << "a level never won has no victory to measure";
  EXPECT_FALSE(wall.tutorialArcher) << "the tutorial asked once, on level 1";

  // Every game second belongs to one row, as fighting or as waiting.
  double accounted = 0;
  for (const BalanceRow& row : played.outcome.rows) accounted += row.fightSeconds + row.waitSeconds;
  EXPECT_NEAR(accounted, played.gameSeconds, 1e-6);
}

TEST(BalanceRun, EachPolicyBuysOnlyItsOwnCards) {
  // The figures of level 2 after its first trip, by hand. On level 1 only the tutorial's archer
  // can be bought (the tutorial disables every other card until it is); a policy without the
  // archer card starts level 2 with 5 + 10 + 40 = 55 coins, the others with 45.
  struct Case {
    const char* policy;
    int64_t firstTrip, purchases, coinsOut, coinsHeld, warriors, archers, warriorLevel, archerLevel;
    std::optional<int64_t> nextPrice;
  };
  const Case cases[] = {
      {"cheapest", 4, 4, 43, 2, 4, 1, 2, 2, 13},
      {"warrior", 3, 3, 42, 13, 5, 0, 1, 1, 27},          // 10 + 13 + 19 of 55
      {"archer", 2, 2, 32, 13, 2, 3, 1, 1, 27},           // 13 + 19 of 45
      {"warrior-upgrade", 3, 3, 42, 13, 2, 0, 4, 1, 27},  // 10 + 13 + 19 of 55
      {"archer-upgrade", 3, 3, 42, 13, 2, 0, 1, 4, 27},
      {"warriors", 4, 4, 46, 9, 4, 0, 3, 1, 19},       // warrior 10, upgrade 10, warrior 13, upgrade 13 of 55
      {"archers", 3, 3, 36, 9, 2, 2, 1, 3, 19},        // upgrade 10, archer 13, upgrade 13 of 45
      {"one-per-visit", 1, 4, 43, 2, 4, 1, 2, 2, 13},  // one card per visit: the same four, one at a time
      {"never", 0, 0, 0, 55, 2, 0, 1, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    const Played played = Play(c.policy, false, 31);
    ASSERT_EQ(played.outcome.rows.size(), 2u) << played.outcome.error;
    const BalanceRow& wall = played.outcome.rows[1];
    EXPECT_EQ(wall.result, "wall");
    EXPECT_EQ(wall.firstTripPurchases, c.firstTrip);
    EXPECT_EQ(wall.purchases, c.purchases);
    EXPECT_EQ(wall.coinsOut, c.coinsOut);
    EXPECT_EQ(wall.coinsHeld, c.coinsHeld);
    EXPECT_EQ(wall.warriors, c.warriors);
    EXPECT_EQ(wall.archers, c.archers);
    EXPECT_EQ(wall.warriorLevel, c.warriorLevel);
    EXPECT_EQ(wall.archerLevel, c.archerLevel);
    EXPECT_EQ(wall.nextPrice, c.nextPrice);
    EXPECT_EQ(played.outcome.rows[0].tutorialArcher, 1) << "every new player could pay the archer";
  }
}

TEST(BalanceRun, EveryPurchaseAndVideoShowsInTheArmyAndItsLevels) {
  // With ads on, upgrades come only by video and a unit the coins do not cover may come by one;
  // either way each purchase raises one count or level by one.
  for (const bool ads : {false, true})
    for (const char* policy : {"cheapest", "one-per-visit"}) {
      SCOPED_TRACE(std::string(policy) + (ads ? ", ads on" : ", ads off"));
      const Played played = Play(policy, ads, 31);
      ASSERT_TRUE(played.outcome.error.empty()) << played.outcome.error;
      int64_t bought = 0, videos = 0;
      for (const BalanceRow& row : played.outcome.rows) {
        EXPECT_EQ(row.ads, ads ? "on" : "off");
        bought += row.purchases + row.videos;
        videos += row.videos;
        if (std::string(policy) == "one-per-visit") {
          EXPECT_LE(row.purchases + row.videos, row.battles) << "one purchase per visit, one visit per battle";
        }
      }
      const BalanceRow& last = played.outcome.rows.back();
      EXPECT_EQ(bought, (last.warriors - 2) + last.archers + (last.warriorLevel - 1) + (last.archerLevel - 1));
      EXPECT_EQ(videos > 0, ads);
    }
}

TEST(BalanceRun, ResultsRunningOutLeaveTheLevelOpen) {
  const Played played = Play("never", false, 4);
  ASSERT_EQ(played.outcome.rows.size(), 2u);
  EXPECT_EQ(played.outcome.results, 4);
  const BalanceRow& first = played.outcome.rows[0];
  EXPECT_EQ(first.result, "won");
  EXPECT_EQ(first.coinsHeld, 55);
  const BalanceRow& open = played.outcome.rows[1];
  EXPECT_EQ(open.result, "open");
  EXPECT_EQ(open.attempts, 3);
  EXPECT_EQ(open.battles, 3);
}

}  // namespace
