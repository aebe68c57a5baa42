// The balance report's conclusions, on tables of rows made by hand.

#include "app/balance_summary.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Qor::App::BalanceRow;
using Qor::App::BalanceSummary;
using Qor::App::BalanceTarget;
using Qor::App::BalanceWarning;

BalanceRow Row(const std::string& policy, int64_t seed, int64_t level, const std::string& result = "won",
               int64_t attempts = 1) {
  BalanceRow row;
  row.policy = policy;
  row.seed = seed;
  row.level = level;
  row.catalogueLevel = level;
  row.result = result;
  row.attempts = attempts;
  row.battles = attempts;
  row.firstTripPurchases = 1;
  return row;
}

// Levels 1 to `won` won at the first attempt, then optionally one more row that ends the run.
std::vector<BalanceRow> Levels(const std::string& policy, int64_t seed, int64_t won, const std::string& last = "",
                               int64_t lastAttempts = 0) {
  std::vector<BalanceRow> rows;
  for (int64_t level = 1; level <= won; ++level) rows.push_back(Row(policy, seed, level));
  if (!last.empty()) rows.push_back(Row(policy, seed, won + 1, last, lastAttempts));
  return rows;
}

void Append(std::vector<BalanceRow>& rows, const std::vector<BalanceRow>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
}

BalanceTarget TargetOf(const std::vector<BalanceRow>& rows, const std::string& id) {
  for (const BalanceTarget& target : BalanceSummary(rows).Targets())
    if (target.id == id) return target;
  ADD_FAILURE() << "no target " << id;
  return {};
}

std::vector<BalanceWarning> WarningsOf(const std::vector<BalanceRow>& rows, const std::string& kind) {
  std::vector<BalanceWarning> found;
  for (const BalanceWarning& warning : BalanceSummary(rows).Warnings())
    if (warning.kind == kind) found.push_back(warning);
  return found;
}

TEST(BalanceSummary, TheAutoplayersDefeatsArePooledOverSeedsThroughLevel100) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int64_t>> extra;  // (seed, level) given 1 + n attempts: n defeats
    int64_t defeatsEach;
    double share;  // percent
    bool pass;
    double mostAttempts;
  };
  const Case cases[] = {
      {"no defeat is too easy", {}, 0, 0.0, false, 1},
      // 8 defeats in 300 + 8 results.
      {"a few", {{1, 10}, {2, 20}}, 4, 100.0 * 8 / 308, true, 5},
      // 60 defeats in 360 results; and 31 attempts is a level far too hard.
      {"too many", {{1, 10}, {2, 20}, {3, 30}}, 20, 100.0 * 60 / 360, false, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BalanceRow> rows;
    for (int64_t seed = 1; seed <= 3; ++seed) Append(rows, Levels("cheapest", seed, 100));
    for (BalanceRow& row : rows)
      for (const auto& [seed, level] : c.extra)
        if (row.seed == seed && row.level == level) row.attempts += c.defeatsEach;
    // Past level 100 nothing counts.
    BalanceRow late = Row("cheapest", 1, 101, "won", 30);
    rows.push_back(late);
    const BalanceTarget share = TargetOf(rows, "defeat-share");
    ASSERT_TRUE(share.figure);
    EXPECT_NEAR(*share.figure, c.share, 1e-9);
    EXPECT_EQ(share.pass, c.pass);
    EXPECT_TRUE(share.complete);
    const BalanceTarget attempts = TargetOf(rows, "attempts");
    EXPECT_EQ(attempts.figure, c.mostAttempts);
    EXPECT_EQ(attempts.pass, c.mostAttempts <= 5);
  }
}

TEST(BalanceSummary, ARunShortOfLevel100IsMeasuredOnItsPart) {
  std::vector<BalanceRow> rows = Levels("cheapest", 1, 60, "open", 3);
  const BalanceTarget share = TargetOf(rows, "defeat-share");
  EXPECT_NEAR(*share.figure, 100.0 * 3 / 63, 1e-9);
  EXPECT_FALSE(share.complete);
  EXPECT_EQ(TargetOf(rows, "warriors-wins").pass, std::nullopt) << "no runs of warriors: not measured";
}

// Three seeds of the autoplayer whose victories' worst stages are `margin(level)` give or take:
// the seeds hold margin - 1, margin and margin + 5, so the median is the margin itself.
std::vector<BalanceRow> MarginRuns(int64_t levels, const std::function<double(int64_t)>& margin,
                                   const std::vector<int64_t>& bossLevels = {}) {
  std::vector<BalanceRow> rows;
  const double offsets[] = {-1, 0, 5};
  for (int64_t seed = 1; seed <= 3; ++seed)
    for (int64_t level = 1; level <= levels; ++level) {
      BalanceRow row = Row("cheapest", seed, level);
      row.worstAlive = margin(level) + offsets[seed - 1];
      row.boss = std::count(bossLevels.begin(), bossLevels.end(), level) ? 1 : 0;
      rows.push_back(row);
    }
  return rows;
}

TEST(BalanceSummary, TheMarginIsTheSeedsMedianSmoothedOverFiveLevelsWithoutBosses) {
  std::vector<BalanceRow> rows = MarginRuns(12, [](int64_t level) { return 100.0 - 2 * level; }, {5});
  // A level won by two seeds only: the median of two is their mean.
  for (BalanceRow& row : rows)
    if (row.level == 12 && row.seed == 3) row.result = "open";
  const std::vector<Qor::App::MarginPoint> curve = BalanceSummary(rows).MarginCurve("cheapest", "off");
  ASSERT_EQ(curve.size(), 12u);
  EXPECT_DOUBLE_EQ(*curve[0].margin, 98);
  EXPECT_FALSE(curve[4].margin) << "a boss level has no plain margin";
  EXPECT_DOUBLE_EQ(*curve[4].bossMargin, 90);
  EXPECT_DOUBLE_EQ(*curve[11].margin, (75.0 + 76.0) / 2);
  // Level 1: levels 1 to 3; level 4: levels 2 to 6 without the boss level 5.
  EXPECT_DOUBLE_EQ(*curve[0].smoothed, (98.0 + 96 + 94) / 3);
  EXPECT_DOUBLE_EQ(*curve[3].smoothed, (96.0 + 94 + 92 + 88) / 4);
}

TEST(BalanceSummary, AMarginThatStopsFallingFailsAndIsNamedInAWarning) {
  // Falling by 2 points a level to level 12, flat at 76 from level 13 to 30.
  const std::vector<BalanceRow> rows =
      MarginRuns(30, [](int64_t level) { return level <= 12 ? 100.0 - 2 * level : 76.0; });
  const BalanceTarget falls = TargetOf(rows, "margin-falls");
  // Smoothed: level 13 is 76.4 (levels 11 to 15), level 14 on 76; 76.4 - 76 = 0.4 over the
  // stretch from 13, nothing from 14.
  ASSERT_TRUE(falls.figure);
  EXPECT_NEAR(*falls.figure, 0.0, 1e-9);
  EXPECT_EQ(falls.pass, false);
  EXPECT_FALSE(falls.complete) << "30 levels are not 100";
  EXPECT_NE(falls.detail.find("levels 14-24"), std::string::npos) << falls.detail;
  const std::vector<BalanceWarning> warnings = WarningsOf(rows, "margin");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("from levels 13 to 20"), std::string::npos) << warnings[0].text;

  // Falling by 0.9 points a level all the way.
  const std::vector<BalanceRow> steady = MarginRuns(100, [](int64_t level) { return 100.0 - 0.9 * level; });
  const BalanceTarget good = TargetOf(steady, "margin-falls");
  EXPECT_EQ(good.pass, true);
  EXPECT_TRUE(good.complete);
  // Inside, a level's smoothed margin is its own; the ends average three levels only: level 1
  // holds level 2's margin, so the first stretch falls by 9 x 0.9.
  EXPECT_NEAR(*good.figure, 8.1, 1e-9);
  EXPECT_TRUE(WarningsOf(steady, "margin").empty());
}

TEST(BalanceSummary, ABossLevelMustBeTenPointsHarderThanItsNeighbours) {
  // Plain levels at 100 - 2 x level; level 5 at 30 against neighbours 92 and 88 (60 below);
  // level 8 at 80 against 86 and 82 (4 below, too little).
  const std::vector<BalanceRow> rows =
      MarginRuns(12, [](int64_t level) { return level == 5   ? 30.0
                                                : level == 8 ? 80.0
                                                             : 100.0 - 2 * level; }, {5, 8});
  const BalanceTarget boss = TargetOf(rows, "boss-margin");
  ASSERT_TRUE(boss.figure);
  EXPECT_DOUBLE_EQ(*boss.figure, -4);
  EXPECT_EQ(boss.pass, false);
  EXPECT_NE(boss.detail.find("level 8"), std::string::npos) << boss.detail;

  const std::vector<BalanceRow> hard =
      MarginRuns(12, [](int64_t level) { return level == 5   ? 30.0
                                                : level == 8 ? 70.0
                                                             : 100.0 - 2 * level; }, {5, 8});
  EXPECT_EQ(TargetOf(hard, "boss-margin").pass, true);
}

TEST(BalanceSummary, WonLevelsMustBeFollowedByAPurchase) {
  struct Case {
    int64_t without;  // won levels of seed 1 followed by no purchase
    double share;
    bool pass;
  };
  for (const Case& c : {Case{4, 80.0, true}, Case{5, 75.0, false}}) {
    SCOPED_TRACE(c.without);
    // Two seeds of 10 won levels and one open one: 20 won levels followed by another.
    std::vector<BalanceRow> rows = Levels("cheapest", 1, 10, "open", 2);
    Append(rows, Levels("cheapest", 2, 10, "open", 2));
    for (BalanceRow& row : rows)
      if (row.seed == 1 && row.level >= 2 && row.level < 2 + c.without) row.firstTripPurchases = 0;
    const BalanceTarget target = TargetOf(rows, "purchase-after-win");
    ASSERT_TRUE(target.figure);
    EXPECT_DOUBLE_EQ(*target.figure, c.share);
    EXPECT_EQ(target.pass, c.pass);
    const std::vector<BalanceWarning> warnings = WarningsOf(rows, "no-purchase");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find(fmt::format("(levels 1-{})", c.without)), std::string::npos) << warnings[0].text;
  }
}

TEST(BalanceSummary, WarriorsAndArchersAreComparedInTheirFirst150Results) {
  // Warriors: 20 levels, then a wall. Archers: 160 results, of which the 151st and later do not
  // count: 149 levels at one attempt, then level 150 lost once before its victory (result 151).
  std::vector<BalanceRow> rows = Levels("warriors", 1, 20, "wall", 30);
  std::vector<BalanceRow> archers = Levels("archers", 1, 149);
  archers.push_back(Row("archers", 1, 150, "won", 2));
  Append(rows, archers);
  const BalanceTarget warriorWins = TargetOf(rows, "warriors-wins");
  EXPECT_EQ(warriorWins.figure, 20);
  EXPECT_EQ(warriorWins.pass, false);
  const BalanceTarget archerWins = TargetOf(rows, "archers-wins");
  EXPECT_EQ(archerWins.figure, 149);
  EXPECT_EQ(archerWins.pass, true);
  const BalanceTarget ratio = TargetOf(rows, "warriors-archers-ratio");
  EXPECT_NEAR(*ratio.figure, 149.0 / 20, 1e-9);
  EXPECT_EQ(ratio.pass, false);

  // Cut short before 150 results without a wall: too few wins may still grow.
  std::vector<BalanceRow> short_ = Levels("warriors", 1, 20, "open", 5);
  Append(short_, Levels("archers", 1, 30, "open", 1));
  EXPECT_EQ(TargetOf(short_, "warriors-wins").pass, std::nullopt);
  EXPECT_EQ(TargetOf(short_, "archers-wins").pass, true) << "25 wins are reached already";
  EXPECT_EQ(TargetOf(short_, "warriors-archers-ratio").pass, std::nullopt);
  // A wall fixes the low count: far behind already is a failure for good.
  std::vector<BalanceRow> walled = Levels("warriors", 1, 10, "wall", 30);
  Append(walled, Levels("archers", 1, 30, "open", 1));
  EXPECT_EQ(TargetOf(walled, "warriors-archers-ratio").pass, false);
}

TEST(BalanceSummary, SingleCardsGetPastLevel10AndTheWeakestAreStoppedBy5) {
  std::vector<BalanceRow> rows;
  Append(rows, Levels("warrior", 1, 12, "open", 2));         // past 10
  Append(rows, Levels("archer", 1, 7, "wall", 30));          // stopped at 8
  Append(rows, Levels("warrior-upgrade", 1, 6, "open", 4));  // not there yet, not stopped
  Append(rows, Levels("archer-upgrade", 1, 2, "wall", 30));  // stopped at 3
  Append(rows, Levels("never", 1, 5, "wall", 30));           // won level 5: not stopped by it
  struct Case {
    const char* id;
    double figure;
    std::optional<bool> pass;
  };
  const Case cases[] = {
      {"warrior-past-10", 12, true},
      {"archer-past-10", 7, false},
      {"warrior-upgrade-past-10", 6, std::nullopt},
      {"archer-upgrade-stopped-by-5", 2, true},
      {"never-stopped-by-5", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const BalanceTarget target = TargetOf(rows, c.id);
    EXPECT_EQ(target.figure, c.figure);
    EXPECT_EQ(target.pass, c.pass);
  }
  const std::vector<BalanceWarning> walls = WarningsOf(rows, "wall");
  ASSERT_EQ(walls.size(), 3u);
  EXPECT_NE(walls[0].text.find("archer (seed 1) hit a wall at level 8: 30 defeats"), std::string::npos)
      << walls[0].text;
}

TEST(BalanceSummary, TheTutorialsArcherMustBeAffordableOnEverySeed) {
  std::vector<BalanceRow> rows;
  for (int64_t seed = 1; seed <= 3; ++seed) {
    std::vector<BalanceRow> run = Levels("cheapest", seed, 2);
    run[0].tutorialArcher = seed == 3 ? 0 : 1;
    Append(rows, run);
  }
  const BalanceTarget target = TargetOf(rows, "tutorial-archer");
  EXPECT_NEAR(*target.figure, 200.0 / 3, 1e-9);
  EXPECT_EQ(target.pass, false);
}

TEST(BalanceSummary, OneCardAsGoodAsSpreadingOrOneKindFarAheadIsDominant) {
  std::vector<BalanceRow> rows = Levels("cheapest", 1, 40, "open", 3);
  Append(rows, Levels("archers", 1, 42, "open", 1));  // more won, fewer lost than cheapest
  Append(rows, Levels("warriors", 1, 10, "wall", 30));
  const std::vector<BalanceWarning> dominant = WarningsOf(rows, "dominant");
  ASSERT_EQ(dominant.size(), 2u);
  EXPECT_EQ(dominant[0].policy, "archers");
  EXPECT_NE(dominant[0].text.find("as well as cheapest"), std::string::npos) << dominant[0].text;
  EXPECT_NE(dominant[1].text.find("archers wins 42 levels, more than 2 times as many as warriors (10)"),
            std::string::npos)
      << dominant[1].text;
}

}  // namespace
