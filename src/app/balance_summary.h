#pragma once
// What the balance report concludes from its rows: figures per policy and ads setting, the
// campaign's targets with a pass or fail each, and the warnings the report page shows. Every
// figure is a pure function of the rows, so it can be checked on a table made by hand.
//
// The hardest stage's margin of a level is the median over seeds of the victory's worst stage
// (the share of the army alive at its end, in percent), boss rows left out; its smoothed value
// at level L is the mean of the margins of the levels L-2 to L+2 that have one. The margin falls
// over a 10-level stretch from L by smoothed(L) - smoothed(L + 10).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance_row.h"

namespace Qor::App {

struct MarginPoint {
  int64_t level = 0;
  std::optional<double> margin;      // percent: median over seeds of non-boss victories
  std::optional<double> bossMargin;  // percent: median over seeds of boss victories
  std::optional<double> smoothed;    // percent
};

struct BalanceTarget {
  std::string id;
  std::string text;
  std::optional<double> figure;
  std::string unit;
  std::optional<bool> pass;  // none: not measured (a policy missing, too few results)
  bool complete = true;      // false: measured on part of the range the target names
  std::string detail;
};

struct BalanceWarning {
  std::string kind;  // margin, wall, no-purchase, dominant
  std::string ads;
  std::string policy;
  std::string text;
};

class BalanceSummary {
 public:
  static constexpr int64_t kTargetLevels = 100;  // targets hold through this level
  static constexpr int64_t kStretchLevels = 10;  // the margin falls over every such stretch
  static constexpr int64_t kSmoothingReach = 2;  // levels on each side in the smoothed margin
  static constexpr double kMinFall = 1.0;        // percentage points per stretch
  static constexpr double kBossDrop = 10.0;      // percentage points below the neighbours
  static constexpr int64_t kPairResults = 150;   // results in which warriors and archers are compared
  static constexpr int64_t kPairMinWins = 25;
  static constexpr double kPairMaxRatio = 2.0;
  static constexpr double kMinDefeatShare = 2.0, kMaxDefeatShare = 15.0;  // percent
  static constexpr int64_t kMaxAttempts = 5;
  static constexpr double kMinPurchaseAfterWin = 80.0;  // percent
  static constexpr int64_t kSingleCardPast = 10;
  static constexpr int64_t kStoppedBy = 5;

  explicit BalanceSummary(std::vector<BalanceRow> rows);

  const std::vector<BalanceRow>& Rows() const { return rows_; }
  // The hardest stage's margin of one policy and ads setting, levels 1 to `lastLevel` (0: all).
  std::vector<MarginPoint> MarginCurve(const std::string& policy, const std::string& ads, int64_t lastLevel = 0) const;
  // The targets, measured on the ads-off rows.
  std::vector<BalanceTarget> Targets() const;
  std::vector<BalanceWarning> Warnings() const;
  // Figures of one policy and ads setting.
  nlohmann::json Figures(const std::string& policy, const std::string& ads) const;
  // Everything above as the report's summary.json holds it (the caller adds timings).
  nlohmann::json ToJson() const;

 private:
  struct Seed {
    int64_t seed = 0;
    std::vector<const BalanceRow*> rows;  // by level
    int64_t HighestWon() const;
    std::optional<int64_t> WallLevel() const;
    bool Stopped() const;  // by a wall or an error, rather than by running out of results
    int64_t Results() const;
    int64_t WinsInFirst(int64_t results) const;
  };
  std::vector<Seed> SeedsOf(const std::string& policy, const std::string& ads) const;
  bool Has(const std::string& policy, const std::string& ads) const;
  std::vector<std::string> AdsSettings() const;
  std::vector<std::string> Policies() const;

  BalanceTarget DefeatShare() const;
  BalanceTarget MostAttempts() const;
  BalanceTarget MarginFalls() const;
  BalanceTarget PurchaseAfterWin() const;
  std::vector<BalanceTarget> WarriorsAndArchers() const;
  BalanceTarget GetsPast(const std::string& policy) const;
  BalanceTarget StoppedBy(const std::string& policy) const;
  BalanceTarget BossMargins() const;
  BalanceTarget TutorialArcher() const;

  std::vector<BalanceRow> rows_;
};

}  // namespace Qor::App
