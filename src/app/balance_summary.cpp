/*
 * Turns the report's rows into figures, targets and warnings. SeedsOf groups the rows of one
 * policy and ads setting by seed, in level order, and MarginCurve reduces them to one point per
 * level; targets, warnings and figures are worked out from these, and ToJson gathers the results.
 * The groups hold pointers into rows_, so they must not outlive the summary. Results are computed
 * anew on each call, so the calls can come in any order. A target keeps its verdict apart from its
 * completeness, because a run that ended early can sometimes settle the verdict already.
 */
#include "app/balance_summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include <fmt/format.h>

#include "app/balance_policy.h"

namespace Qor::App {

using nlohmann::json;

namespace {

// Must equal the policy name in the rows, because rows are selected by comparing strings; a
// different spelling would leave the targets unmeasured.
constexpr const char* kAutoplayer = "cheapest";
constexpr const char* kAdsOff = "off";

// Sorts its own copy. The middle value for an odd count, the mean of the middle two for an even
// one: 40, 60, 90 give 60, and 40, 60 give 50.
std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A percentage; an empty whole gives 0 instead of a division by zero.
double Share(int64_t part, int64_t whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

json OrNull(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }
json OrNull(const std::optional<bool>& value) { return value ? json(*value) : json(nullptr); }

// "3-5, 9, 12-14" for sorted, distinct levels.
std::string Ranges(const std::vector<int64_t>& levels) {
  std::string text;
  // For 3, 4, 5, 9 the first pass moves j to the 5 and writes "3-5", and the next starts at 9,
  // where j stays at i and the level is written alone.
  for (size_t i = 0; i < levels.size();) {
    size_t j = i;
    while (j + 1 < levels.size() && levels[j + 1] == levels[j] + 1) ++j;
    text +=
        (text.empty() ? "" : ", ") + (j == i ? std::to_string(levels[i]) : fmt::format("{}-{}", levels[i], levels[j]));
    i = j + 1;
  }
  return text;
}

// Won levels through `lastLevel` (0: all) whose next level was played, and those of them whose
// next level began with no coin purchase before its first battle.
struct PurchaseCount {
  int64_t won = 0;
  std::vector<int64_t> without;  // levels, sorted, distinct over seeds
  int64_t withoutCount = 0;      // over seeds
};

// Expects the rows of a seed in level order, as SeedsOf returns them, since it compares
// neighbours. The last row of a seed has no successor and is not counted as a won level here.
template <class Seeds>
PurchaseCount CountPurchasesAfterWins(const Seeds& seeds, int64_t lastLevel) {
  PurchaseCount count;
  std::set<int64_t> levels;
  for (const auto& seed : seeds)
    for (size_t i = 0; i + 1 < seed.rows.size(); ++i) {
      const BalanceRow& row = *seed.rows[i];
      const BalanceRow& next = *seed.rows[i + 1];
      // The level check drops pairs with a gap, such as level 4 followed by 6, where the trip
      // after the victory is not in the data.
      if (!row.Won() || (lastLevel > 0 && row.level > lastLevel) || next.level != row.level + 1) continue;
      ++count.won;
      if (next.firstTripPurchases == 0) {
        ++count.withoutCount;
        // The set merges seeds: if two seeds bought nothing after level 7, withoutCount grows by 2
        // but level 7 is listed once.
        levels.insert(row.level);
      }
    }
  count.without.assign(levels.begin(), levels.end());
  return count;
}

BalanceTarget NewTarget(std::string id, std::string text, std::string unit) {
  BalanceTarget target;
  target.id = std::move(id);
  target.text = std::move(text);
  target.unit = std::move(unit);
  return target;
}

// Takes the target by value and returns it without a verdict, with the reason as its detail.
BalanceTarget Unmeasured(BalanceTarget target, const std::string& why) {
  target.pass = std::nullopt;
  target.complete = false;
  target.detail = why;
  return target;
}

// "1 seed", "3 seeds".
std::string Count(size_t n, const char* noun) { return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s"); }

std::string Missing(const std::string& policy) { return fmt::format("the report has no ads-off runs of '{}'", policy); }

}  // namespace

// ---- one seed's rows -------------------------------------------------------------------------

int64_t BalanceSummary::Seed::HighestWon() const {
  // 0 stands for "no level won", which works because levels are numbered from 1.
  int64_t best = 0;
  for (const BalanceRow* row : rows)
    if (row->Won()) best = std::max(best, row->level);
  return best;
}

std::optional<int64_t> BalanceSummary::Seed::WallLevel() const {
  for (const BalanceRow* row : rows)
    if (row->result == RowResult::kWall) return row->level;
  return std::nullopt;
}

bool BalanceSummary::Seed::Stopped() const {
  // A stopped run cannot win any more, with or without further results. That is what lets a target
  // treat its count as final.
  return std::any_of(rows.begin(), rows.end(), [](const BalanceRow* row) {
    return row->result == RowResult::kWall || row->result == RowResult::kError;
  });
}

int64_t BalanceSummary::Seed::Results() const {
  int64_t results = 0;
  // A row's attempts include its victory, so the sum is the number of results the seed played.
  for (const BalanceRow* row : rows) results += row->attempts;
  return results;
}

int64_t BalanceSummary::Seed::WinsInFirst(int64_t results) const {
  int64_t seen = 0, wins = 0;
  for (const BalanceRow* row : rows) {
    // Counts a victory if it falls within the first `results` results. With won rows of 3, 5 and 4
    // attempts and a limit of 10, the running total is 3, 8, 12: two wins count and the third
    // comes too late. The total cannot shrink, so the loop may stop there.
    seen += row->attempts;
    if (seen > results) break;
    if (row->Won()) ++wins;  // its victory is its last result
  }
  return wins;
}

// ---- selection -------------------------------------------------------------------------------

BalanceSummary::BalanceSummary(std::vector<BalanceRow> rows) : rows_(std::move(rows)) {}

std::vector<BalanceSummary::Seed> BalanceSummary::SeedsOf(const std::string& policy, const std::string& ads) const {
  // The map returns the seeds in ascending order, whatever order the rows came in.
  std::map<int64_t, Seed> seeds;
  for (const BalanceRow& row : rows_)
    if (row.policy == policy && row.ads == ads) {
      Seed& seed = seeds[row.seed];
      seed.seed = row.seed;
      // Points into rows_; the row itself is not copied.
      seed.rows.push_back(&row);
    }
  std::vector<Seed> out;
  for (auto& [number, seed] : seeds) {
    // Rows can arrive in any order, but the callers compare neighbours and read the last row as
    // the end of the run. The stable sort keeps rows of the same level in the order they came.
    std::stable_sort(seed.rows.begin(), seed.rows.end(),
                     [](const BalanceRow* a, const BalanceRow* b) { return a->level < b->level; });
    out.push_back(std::move(seed));
  }
  return out;
}

bool BalanceSummary::Has(const std::string& policy, const std::string& ads) const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [&](const BalanceRow& row) { return row.policy == policy && row.ads == ads; });
}

std::vector<std::string> BalanceSummary::AdsSettings() const {
  std::vector<std::string> settings;
  // The fixed list sets the order, off before on; a setting without rows is left out.
  for (const char* ads : {"off", "on"})
    if (std::any_of(rows_.begin(), rows_.end(), [ads](const BalanceRow& row) { return row.ads == ads; }))
      settings.emplace_back(ads);
  return settings;
}

std::vector<std::string> BalanceSummary::Policies() const {
  // The report's order for known policies, then any other in the order met.
  std::vector<std::string> names;
  for (const BalancePolicy& policy : BalancePolicy::All())
    if (Has(policy.Name(), "off") || Has(policy.Name(), "on")) names.push_back(policy.Name());
  for (const BalanceRow& row : rows_)
    if (std::find(names.begin(), names.end(), row.policy) == names.end()) names.push_back(row.policy);
  return names;
}

// ---- the margin --------------------------------------------------------------------------------

std::vector<MarginPoint> BalanceSummary::MarginCurve(const std::string& policy, const std::string& ads,
                                                     int64_t lastLevel) const {
  // Boss and ordinary rows are kept apart even at the same level, so a boss's low margin does not
  // pull down the ordinary curve or its smoothing.
  std::map<int64_t, std::vector<double>> plain, boss;
  int64_t highest = 0;
  for (const BalanceRow& row : rows_) {
    if (row.policy != policy || row.ads != ads || (lastLevel > 0 && row.level > lastLevel)) continue;
    // Levels that were played but not won still lengthen the curve; their points simply have no
    // margin.
    highest = std::max(highest, row.level);
    if (row.Won() && row.worstAlive) (row.boss ? boss : plain)[row.level].push_back(*row.worstAlive);
  }
  // The point for a level sits at index level - 1, with no gaps. Callers rely on this when they
  // index the curve by level.
  std::vector<MarginPoint> curve(static_cast<size_t>(highest));
  for (int64_t level = 1; level <= highest; ++level) {
    MarginPoint& point = curve[static_cast<size_t>(level - 1)];
    point.level = level;
    if (auto it = plain.find(level); it != plain.end()) point.margin = Median(it->second);
    if (auto it = boss.find(level); it != boss.end()) point.bossMargin = Median(it->second);
  }
  for (MarginPoint& point : curve) {
    double sum = 0;
    int n = 0;
    // Averages the ordinary margins within kSmoothingReach levels on either side, cut off at the
    // ends of the curve. Levels without a margin are skipped rather than counted as 0: neighbours
    // of 80, none and 60 give 70. A level with no margin of its own can therefore still have a
    // smoothed one.
    for (int64_t k = std::max<int64_t>(1, point.level - kSmoothingReach);
         k <= std::min(highest, point.level + kSmoothingReach); ++k)
      if (const auto& margin = curve[static_cast<size_t>(k - 1)].margin) {
        sum += *margin;
        ++n;
      }
    if (n > 0) point.smoothed = sum / n;
  }
  return curve;
}

// ---- targets ---------------------------------------------------------------------------------

BalanceTarget BalanceSummary::DefeatShare() const {
  BalanceTarget target =
      NewTarget("defeat-share",
                fmt::format("cheapest loses {:g}% to {:g}% of its results over levels 1-{} (seeds pooled)",
                            kMinDefeatShare, kMaxDefeatShare, kTargetLevels),
                "%");
  if (!Has(kAutoplayer, kAdsOff)) return Unmeasured(target, Missing(kAutoplayer));
  int64_t results = 0, wins = 0;
  bool reached = true;
  const std::vector<Seed> seeds = SeedsOf(kAutoplayer, kAdsOff);
  // Attempts are pooled over the seeds before dividing, so a seed with more results weighs more
  // than one with few.
  for (const Seed& seed : seeds) {
    for (const BalanceRow* row : seed.rows)
      if (row->level <= kTargetLevels) {
        // Each won row holds exactly one victory, so the defeats are the attempts less the won
        // rows: 3 attempts with a victory are 2 defeats.
        results += row->attempts;
        wins += row->Won() ? 1 : 0;
      }
    // One seed that fell short of the last target level makes the target incomplete, though the
    // figure is still given.
    reached = reached && seed.HighestWon() >= kTargetLevels;
  }
  target.figure = Share(results - wins, results);
  target.pass = *target.figure >= kMinDefeatShare && *target.figure <= kMaxDefeatShare;
  target.complete = reached;
  target.detail =
      fmt::format("{} defeats in {} results over {}{}", results - wins, results, Count(seeds.size(), "seed"),
                  reached ? "" : fmt::format("; not every seed reached level {}", kTargetLevels));
  return target;
}

BalanceTarget BalanceSummary::MostAttempts() const {
  BalanceTarget target = NewTarget("attempts",
                                   fmt::format("cheapest needs at most {} attempts for every level 1-{} and every seed",
                                               kMaxAttempts, kTargetLevels),
                                   "attempts");
  if (!Has(kAutoplayer, kAdsOff)) return Unmeasured(target, Missing(kAutoplayer));
  // Takes the greatest number of attempts over all seeds. The comparison is strict, so among
  // equals the first row met is the one named in the detail.
  const BalanceRow* worst = nullptr;
  bool reached = true;
  for (const Seed& seed : SeedsOf(kAutoplayer, kAdsOff)) {
    for (const BalanceRow* row : seed.rows)
      if (row->level <= kTargetLevels && (!worst || row->attempts > worst->attempts)) worst = row;
    reached = reached && seed.HighestWon() >= kTargetLevels;
  }
  target.figure = worst ? static_cast<double>(worst->attempts) : 0.0;
  target.pass = *target.figure <= kMaxAttempts;
  // Too many attempts cannot be undone by playing on, so a failure is complete even when some seed
  // stopped short. A pass needs all the seeds to have got there.
  target.complete = reached || !*target.pass;
  if (worst) target.detail = fmt::format("most at level {} (seed {}, {})", worst->level, worst->seed, worst->result);
  return target;
}

BalanceTarget BalanceSummary::MarginFalls() const {
  BalanceTarget target =
      NewTarget("margin-falls",
                fmt::format("the hardest stage's margin falls by at least {:.1f} points over every {}-level stretch "
                            "through level {}",
                            kMinFall, kStretchLevels, kTargetLevels),
                "points");
  if (!Has(kAutoplayer, kAdsOff)) return Unmeasured(target, Missing(kAutoplayer));
  // The curve is cut at the last target level, so the smoothing near the end does not draw on
  // levels beyond it.
  const std::vector<MarginPoint> curve = MarginCurve(kAutoplayer, kAdsOff, kTargetLevels);
  std::optional<double> smallest;
  int64_t at = 0, pairs = 0;
  for (const MarginPoint& from : curve) {
    // A stretch compares a level with the one kStretchLevels further on and needs a smoothed
    // margin at both ends. A margin of 70 falling to 64 is a fall of 6; a rise comes out negative.
    const int64_t to = from.level + kStretchLevels;
    if (to > static_cast<int64_t>(curve.size()) || !from.smoothed || !curve[static_cast<size_t>(to - 1)].smoothed)
      continue;
    ++pairs;
    const double fall = *from.smoothed - *curve[static_cast<size_t>(to - 1)].smoothed;
    // The smallest fall decides, because the target is met only if the weakest stretch is steep
    // enough.
    if (!smallest || fall < *smallest) {
      smallest = fall;
      at = from.level;
    }
  }
  if (!smallest) return Unmeasured(target, fmt::format("fewer than {} levels won", kStretchLevels + 1));
  target.figure = smallest;
  target.pass = *smallest >= kMinFall;
  // The possible starts run from level 1 to kTargetLevels - kStretchLevels. If those constants
  // were 20 and 5, there would be 15 stretches, and fewer measured pairs would mean gaps or a
  // curve that is too short.
  target.complete = pairs == kTargetLevels - kStretchLevels;
  target.detail = fmt::format("smallest fall over levels {}-{}; {} of {} stretches measured", at, at + kStretchLevels,
                              pairs, kTargetLevels - kStretchLevels);
  return target;
}

BalanceTarget BalanceSummary::PurchaseAfterWin() const {
  BalanceTarget target =
      NewTarget("purchase-after-win",
                fmt::format("at least {:g}% of cheapest's won levels through level {} are followed by a coin "
                            "purchase before the next level's first battle",
                            kMinPurchaseAfterWin, kTargetLevels),
                "%");
  if (!Has(kAutoplayer, kAdsOff)) return Unmeasured(target, Missing(kAutoplayer));
  const std::vector<Seed> seeds = SeedsOf(kAutoplayer, kAdsOff);
  const PurchaseCount count = CountPurchasesAfterWins(seeds, kTargetLevels);
  // Without a pair of consecutive levels there is no share to judge, and Share would give a
  // misleading 0.
  if (count.won == 0) return Unmeasured(target, "no won level was followed by another");
  target.figure = Share(count.won - count.withoutCount, count.won);
  target.pass = *target.figure >= kMinPurchaseAfterWin;
  target.complete =
      std::all_of(seeds.begin(), seeds.end(), [](const Seed& s) { return s.HighestWon() >= kTargetLevels; });
  target.detail = fmt::format("{} of {} won levels", count.won - count.withoutCount, count.won);
  return target;
}

std::vector<BalanceTarget> BalanceSummary::WarriorsAndArchers() const {
  struct Wins {
    double mean = 0;     // over seeds, in the first results
    bool final = false;  // every seed played its results or stopped: more cannot come
  };
  std::vector<BalanceTarget> targets;
  std::vector<Wins> pair;
  for (const char* policy : {"warriors", "archers"}) {
    BalanceTarget target = NewTarget(
        fmt::format("{}-wins", policy),
        fmt::format("{} wins at least {} levels in {} results (every seed)", policy, kPairMinWins, kPairResults),
        "levels");
    if (!Has(policy, kAdsOff)) {
      targets.push_back(Unmeasured(target, Missing(policy)));
      continue;
    }
    const std::vector<Seed> seeds = SeedsOf(policy, kAdsOff);
    // -1 marks "no seed seen yet", because 0 is a real count of wins. The slowest seed decides, as
    // the target is set for every seed.
    int64_t fewest = -1, sum = 0;
    Wins wins{0, true};
    for (const Seed& seed : seeds) {
      const int64_t won = seed.WinsInFirst(kPairResults);
      fewest = fewest < 0 ? won : std::min(fewest, won);
      sum += won;
      // A seed's count is settled once it has played enough results or has stopped for good.
      wins.final = wins.final && (seed.Stopped() || seed.Results() >= kPairResults);
    }
    // The policy was found among the rows above, so there is at least one seed to divide by.
    wins.mean = static_cast<double>(sum) / static_cast<double>(seeds.size());
    pair.push_back(wins);
    target.figure = static_cast<double>(fewest);
    // A failure needs settled counts. With too few wins and a run that could still go on, neither
    // branch applies and the verdict is left unset.
    if (fewest >= kPairMinWins)
      target.pass = true;  // more results only add victories
    else if (wins.final)
      target.pass = false;
    target.complete = wins.final;
    target.detail = wins.final ? fmt::format("fewest over {}", Count(seeds.size(), "seed"))
                               : fmt::format("a run had fewer than {} results: pass --levels {} to measure",
                                             kPairResults, kPairResults);
    targets.push_back(target);
  }
  BalanceTarget ratio =
      NewTarget("warriors-archers-ratio",
                fmt::format("neither warriors nor archers wins more than {:g} times the other's levels "
                            "in {} results (means over seeds)",
                            kPairMaxRatio, kPairResults),
                "times");
  // A policy without runs added nothing to `pair`, so fewer than two entries means that the
  // comparison has a side missing.
  if (pair.size() < 2) {
    targets.push_back(Unmeasured(ratio, "needs ads-off runs of both warriors and archers"));
    return targets;
  }
  // On a tie `low` is the first entry and `high` the second. Comparing addresses keeps the two
  // from being the same entry.
  const Wins& low = pair[0].mean <= pair[1].mean ? pair[0] : pair[1];
  const Wins& high = &low == &pair[0] ? pair[1] : pair[0];
  // With wins on one side and none on the other the ratio has no finite value, so the figure stays
  // empty; none on either side counts as even, 1.
  if (low.mean > 0)
    ratio.figure = high.mean / low.mean;
  else if (high.mean == 0)
    ratio.figure = 1.0;
  // Multiplying instead of dividing also handles a low mean of 0: any win on the other side is
  // then too far ahead.
  const bool apart = high.mean > kPairMaxRatio * low.mean;
  ratio.detail = fmt::format("mean wins: warriors {:.1f}, archers {:.1f}", pair[0].mean, pair[1].mean);
  // Wins not final can only grow: a final low count already far behind is a failure for good.
  if (low.final && high.final)
    ratio.pass = !apart;
  else if (low.final && apart)
    ratio.pass = false;
  // An early failure may already carry a verdict here while remaining incomplete, as the higher
  // count can still grow.
  ratio.complete = low.final && high.final;
  targets.push_back(ratio);
  return targets;
}

BalanceTarget BalanceSummary::GetsPast(const std::string& policy) const {
  BalanceTarget target = NewTarget(fmt::format("{}-past-{}", policy, kSingleCardPast),
                                   fmt::format("{} gets past level {} (every seed)", policy, kSingleCardPast), "level");
  if (!Has(policy, kAdsOff)) return Unmeasured(target, Missing(policy));
  const std::vector<Seed> seeds = SeedsOf(policy, kAdsOff);
  // -1 marks "no seed yet". The target looks at the seed that got least far, so one weak seed is
  // enough to keep it from passing.
  int64_t lowest = -1;
  bool final = true;
  for (const Seed& seed : seeds) {
    const int64_t won = seed.HighestWon();
    lowest = lowest < 0 ? won : std::min(lowest, won);
    // A seed is settled when it has won the level in question, which more play cannot take back,
    // or when it has stopped.
    final = final && (won >= kSingleCardPast || seed.Stopped());
  }
  target.figure = static_cast<double>(lowest);
  // Winning level kSingleCardPast itself is enough. Below that, the verdict stays unset while some
  // seed could still go on.
  if (lowest >= kSingleCardPast)
    target.pass = true;
  else if (final)
    target.pass = false;
  target.complete = final;
  target.detail = final ? "the lowest highest level won over seeds"
                        : "a run ran out of results before level " + std::to_string(kSingleCardPast);
  return target;
}

BalanceTarget BalanceSummary::StoppedBy(const std::string& policy) const {
  BalanceTarget target = NewTarget(fmt::format("{}-stopped-by-{}", policy, kStoppedBy),
                                   fmt::format("{} is stopped by level {} (every seed)", policy, kStoppedBy), "level");
  if (!Has(policy, kAdsOff)) return Unmeasured(target, Missing(policy));
  const std::vector<Seed> seeds = SeedsOf(policy, kAdsOff);
  int64_t highest = 0;
  bool final = true;
  for (const Seed& seed : seeds) {
    // The opposite of GetsPast: here the seed that got furthest decides.
    highest = std::max(highest, seed.HighestWon());
    final = final && seed.Stopped();
  }
  target.figure = static_cast<double>(highest);
  // Winning level kStoppedBy fails the target at once, whatever the other seeds do. A pass has to
  // wait until all the seeds have stopped, as a run that merely ran out of results might have got
  // further.
  if (highest >= kStoppedBy)
    target.pass = false;
  else if (final)
    target.pass = true;
  // The failure is final by itself, so it is complete even with unfinished runs.
  target.complete = final || highest >= kStoppedBy;
  target.detail = final ? "the highest level won over seeds" : "a run ran out of results before it was stopped";
  return target;
}

BalanceTarget BalanceSummary::BossMargins() const {
  BalanceTarget target =
      NewTarget("boss-margin",
                fmt::format("every boss level's margin through level {} is at least {:g} points below the mean of "
                            "the nearest non-boss level on each side",
                            kTargetLevels, kBossDrop),
                "points");
  if (!Has(kAutoplayer, kAdsOff)) return Unmeasured(target, Missing(kAutoplayer));
  // Taken without a level limit, so that a boss at the last target level can still find its
  // neighbour above it. The loop below applies the limit to the bosses alone.
  const std::vector<MarginPoint> curve = MarginCurve(kAutoplayer, kAdsOff);
  std::optional<double> worst;
  int64_t at = 0, bosses = 0, unmatched = 0;
  for (size_t i = 0; i < curve.size() && curve[i].level <= kTargetLevels; ++i) {
    if (!curve[i].bossMargin) continue;
    ++bosses;
    std::optional<double> before, after;
    // Walks outwards from the boss in both directions and stops at the first ordinary margin,
    // passing over levels that have none. At index 0 the first loop does not run and `before`
    // stays empty.
    for (size_t k = i; k-- > 0 && !before;) before = curve[k].margin;
    for (size_t k = i + 1; k < curve.size() && !after; ++k) after = curve[k].margin;
    if (!before || !after) {
      ++unmatched;
      continue;
    }
    // A boss at 50 between neighbours at 80 and 70 gives 50 - 75 = -25. A negative gap means that
    // the boss is harder than the levels around it.
    const double gap = *curve[i].bossMargin - (*before + *after) / 2;
    // The greatest gap is the weakest boss, the one nearest to or above its neighbours, and it
    // decides the target.
    if (!worst || gap > *worst) {
      worst = gap;
      at = curve[i].level;
    }
  }
  if (!worst)
    return Unmeasured(target, bosses ? "no boss level has a won non-boss level on each side" : "no boss level won");
  target.figure = worst;
  // The gap is negative for a harder boss, hence the minus sign: if the required drop were 10, -25
  // would pass and -4 would fail.
  target.pass = *worst <= -kBossDrop;
  target.complete = unmatched == 0;
  target.detail = fmt::format(
      "the boss level closest to its neighbours is level {}; {} measured, {} without a "
      "neighbour on each side",
      at, Count(static_cast<size_t>(bosses - unmatched), "boss level"), unmatched);
  return target;
}

BalanceTarget BalanceSummary::TutorialArcher() const {
  BalanceTarget target = NewTarget(
      "tutorial-archer",
      "a new player (cheapest) can pay the tutorial's archer with coins when the tutorial asks for it", "% of seeds");
  if (!Has(kAutoplayer, kAdsOff)) return Unmeasured(target, Missing(kAutoplayer));
  int64_t asked = 0, paid = 0;
  for (const Seed& seed : SeedsOf(kAutoplayer, kAdsOff))
    for (const BalanceRow* row : seed.rows)
      if (row->tutorialArcher) {
        // Rows without an answer are skipped. The answer is 0 or 1, so the sum counts the seeds
        // that could pay.
        ++asked;
        paid += *row->tutorialArcher;
      }
  if (asked == 0) return Unmeasured(target, "the tutorial never asked for its archer");
  target.figure = Share(paid, asked);
  // One seed that could not pay fails the target, although the figure shows the share.
  target.pass = paid == asked;
  target.detail = fmt::format("{} of {} could pay", paid, Count(static_cast<size_t>(asked), "seed"));
  return target;
}

std::vector<BalanceTarget> BalanceSummary::Targets() const {
  std::vector<BalanceTarget> targets = {DefeatShare(), MostAttempts(), MarginFalls(), PurchaseAfterWin()};
  for (BalanceTarget& pair : WarriorsAndArchers()) targets.push_back(std::move(pair));
  for (const char* policy : {"warrior", "archer", "warrior-upgrade"}) targets.push_back(GetsPast(policy));
  for (const char* policy : {"archer-upgrade", "never"}) targets.push_back(StoppedBy(policy));
  targets.push_back(BossMargins());
  targets.push_back(TutorialArcher());
  return targets;
}

// ---- warnings --------------------------------------------------------------------------------

std::vector<BalanceWarning> BalanceSummary::Warnings() const {
  std::vector<BalanceWarning> warnings;
  for (const std::string& ads : AdsSettings()) {
    // Where the hardest stage stops getting harder: runs of stretches that fall too little.
    if (Has(kAutoplayer, ads)) {
      const std::vector<MarginPoint> curve = MarginCurve(kAutoplayer, ads);
      struct Run {
        int64_t first = 0, last = 0;
        double smallest = 0;
      };
      std::vector<Run> runs;
      // Gathers neighbouring starts with too small a fall into one run, so that a long flat part
      // gives one warning. Weak stretches from levels 4, 5, 6 and 9 make the runs 4-6 and 9-9.
      for (const MarginPoint& from : curve) {
        const int64_t to = from.level + kStretchLevels;
        if (to > static_cast<int64_t>(curve.size())) break;
        const auto& toSmoothed = curve[static_cast<size_t>(to - 1)].smoothed;
        // Skipping a start also ends the current run, as the next weak start no longer follows
        // directly on it. That applies to unmeasured stretches as well as to steep enough ones.
        if (!from.smoothed || !toSmoothed || *from.smoothed - *toSmoothed >= kMinFall) continue;
        const double fall = *from.smoothed - *toSmoothed;
        if (!runs.empty() && runs.back().last == from.level - 1) {
          runs.back().last = from.level;
          runs.back().smallest = std::min(runs.back().smallest, fall);
        } else {
          runs.push_back({from.level, from.level, fall});
        }
      }
      for (const Run& run : runs)
        warnings.push_back(
            {"margin", ads, kAutoplayer,
             fmt::format("the hardest stage's margin falls by less than {:.1f} points over the {}-level "
                         "stretches from levels {} to {} (to levels {} to {}); smallest fall {:.1f} points",
                         kMinFall, kStretchLevels, run.first, run.last, run.first + kStretchLevels,
                         run.last + kStretchLevels, run.smallest)});
    }
    for (const std::string& policy : Policies()) {
      // A run ends at its wall, so the wall's row is the last in level order. It holds no victory,
      // and its attempts are all defeats.
      for (const Seed& seed : SeedsOf(policy, ads))
        if (const std::optional<int64_t> wall = seed.WallLevel())
          warnings.push_back({"wall", ads, policy,
                              fmt::format("{} (seed {}) hit a wall at level {}: {} defeats in a row", policy, seed.seed,
                                          *wall, seed.rows.back()->attempts)});
    }
    for (const char* policy : {kAutoplayer, "one-per-visit"}) {
      // A limit of 0 takes in all the levels, unlike the target, which stops at kTargetLevels.
      const PurchaseCount count = CountPurchasesAfterWins(SeedsOf(policy, ads), 0);
      if (count.withoutCount > 0)
        warnings.push_back({"no-purchase", ads, policy,
                            fmt::format("{}: {} of {} won levels were not followed by a coin purchase (levels {})",
                                        policy, count.withoutCount, count.won, Ranges(count.without))});
    }
    // One card (or one kind) doing as well as spreading purchases, or one kind far ahead.
    auto totals = [&](const std::string& policy) {
      // Gives victories and defeats summed over the seeds; the defeats are the results that were
      // not victories.
      int64_t wins = 0, results = 0;
      for (const Seed& seed : SeedsOf(policy, ads)) {
        wins += static_cast<int64_t>(
            std::count_if(seed.rows.begin(), seed.rows.end(), [](const BalanceRow* r) { return r->Won(); }));
        results += seed.Results();
      }
      return std::pair{wins, results - wins};
    };
    if (Has(kAutoplayer, ads)) {
      const auto [spreadWins, spreadLosses] = totals(kAutoplayer);
      for (const char* policy : {"warrior", "archer", "warrior-upgrade", "archer-upgrade", "warriors", "archers"}) {
        if (!Has(policy, ads)) continue;
        const auto [wins, losses] = totals(policy);
        // Both have to hold: at least as many wins and no more defeats. Winning 40 levels with 12
        // defeats is reported against 40 and 15, but not against 40 and 10.
        if (wins >= spreadWins && losses <= spreadLosses)
          warnings.push_back(
              {"dominant", ads, policy,
               fmt::format("{} alone does as well as cheapest: {} levels won and {} lost against {} and {}", policy,
                           wins, losses, spreadWins, spreadLosses)});
      }
    }
    for (const auto& [a, b] : {std::pair{"warriors", "archers"}, std::pair{"warrior", "archer"}}) {
      if (!Has(a, ads) || !Has(b, ads)) continue;
      const int64_t winsA = totals(a).first, winsB = totals(b).first;
      const bool aAhead = winsA > winsB;
      const int64_t high = aAhead ? winsA : winsB, low = aAhead ? winsB : winsA;
      // Whole totals over the seeds are compared, not means, so the side with more seeds has more
      // chances to win. If the low side has no wins, one win on the other is enough for a warning.
      if (static_cast<double>(high) > kPairMaxRatio * static_cast<double>(low))
        warnings.push_back({"dominant", ads, aAhead ? a : b,
                            fmt::format("{} wins {} levels, more than {:g} times as many as {} ({})", aAhead ? a : b,
                                        high, kPairMaxRatio, aAhead ? b : a, low)});
    }
  }
  return warnings;
}

// ---- figures ---------------------------------------------------------------------------------

json BalanceSummary::Figures(const std::string& policy, const std::string& ads) const {
  const std::vector<Seed> seeds = SeedsOf(policy, ads);
  int64_t results = 0, won = 0;
  int64_t coinsWin = 0, coinsKills = 0, coinsDefeats = 0, coinsOut = 0, purchases = 0, videos = 0, interstitials = 0;
  double fight = 0, wait = 0;
  const BalanceRow* most = nullptr;
  // `highest` is an object keyed by the seed as text, while walls and errors are lists that stay
  // empty when there is nothing to report.
  json highest = json::object(), walls = json::array(), errors = json::array();
  std::vector<double> held;
  for (const Seed& seed : seeds) {
    for (const BalanceRow* row : seed.rows) {
      results += row->attempts;
      won += row->Won() ? 1 : 0;
      coinsWin += row->coinsWin;
      coinsKills += row->coinsKills;
      coinsDefeats += row->coinsDefeats;
      coinsOut += row->coinsOut;
      purchases += row->purchases;
      videos += row->videos;
      interstitials += row->interstitials;
      fight += row->fightSeconds;
      wait += row->waitSeconds;
      // The strict comparison keeps the first row with the most attempts; with no rows the figure
      // is written as null.
      if (!most || row->attempts > most->attempts) most = row;
      if (row->result == RowResult::kError) errors.push_back({{"seed", seed.seed}, {"level", row->level}});
    }
    highest[std::to_string(seed.seed)] = seed.HighestWon();
    if (const auto wall = seed.WallLevel()) walls.push_back({{"seed", seed.seed}, {"level", *wall}});
    // The rows are in level order, so the last one shows the coins held when the seed's run ended.
    if (!seed.rows.empty()) held.push_back(static_cast<double>(seed.rows.back()->coinsHeld));
  }
  const PurchaseCount count = CountPurchasesAfterWins(seeds, 0);
  // Counts rows, including a last level that was not won, so the seconds per level below are
  // spread over all the levels played.
  const int64_t levels = static_cast<int64_t>(std::accumulate(
      seeds.begin(), seeds.end(), size_t{0}, [](size_t n, const Seed& s) { return n + s.rows.size(); }));
  return {
      {"seeds", seeds.size()},
      {"results", results},
      {"won", won},
      {"lost", results - won},
      {"defeat_share_pct", Share(results - won, results)},
      {"max_attempts",
       most ? json{{"attempts", most->attempts}, {"level", most->level}, {"seed", most->seed}} : json(nullptr)},
      {"highest_won", highest},
      {"walls", walls},
      {"errors", errors},
      {"purchase_after_win_pct", count.won ? json(Share(count.won - count.withoutCount, count.won)) : json(nullptr)},
      {"won_without_purchase_after", count.withoutCount},
      {"coins",
       {{"win", coinsWin},
        {"kills", coinsKills},
        {"defeats", coinsDefeats},
        {"out", coinsOut},
        {"held_at_end_median", OrNull(Median(held))}}},
      {"purchases", purchases},
      {"videos", videos},
      {"interstitials", interstitials},
      {"game_seconds",
       {{"fight", fight}, {"wait", wait}, {"per_level", levels ? (fight + wait) / static_cast<double>(levels) : 0.0}}}};
}

json BalanceSummary::ToJson() const {
  json policies = json::object(), overall = json::object(), margins = json::object();
  for (const std::string& policy : Policies())
    for (const std::string& ads : AdsSettings()) {
      // Combinations without runs get no key, so a reader has to allow for a policy that has one
      // ads setting and not the other.
      if (!Has(policy, ads)) continue;
      policies[policy][ads] = Figures(policy, ads);
      json curve = json::array();
      for (const MarginPoint& point : MarginCurve(policy, ads))
        curve.push_back({{"level", point.level},
                         {"margin", OrNull(point.margin)},
                         {"boss_margin", OrNull(point.bossMargin)},
                         {"smoothed", OrNull(point.smoothed)}});
      margins[policy][ads] = std::move(curve);
    }
  for (const std::string& ads : AdsSettings()) {
    int64_t results = 0, won = 0, runs = 0, walls = 0;
    double seconds = 0;
    for (const std::string& policy : Policies())
      for (const Seed& seed : SeedsOf(policy, ads)) {
        // One seed of one policy is one run here, so three policies with two seeds each make six.
        ++runs;
        walls += seed.WallLevel() ? 1 : 0;
        for (const BalanceRow* row : seed.rows) {
          results += row->attempts;
          won += row->Won() ? 1 : 0;
          seconds += row->fightSeconds + row->waitSeconds;
        }
      }
    overall[ads] = {{"runs", runs},
                    {"results", results},
                    {"won", won},
                    {"lost", results - won},
                    {"defeat_share_pct", Share(results - won, results)},
                    {"walls", walls},
                    {"game_seconds", seconds}};
  }
  json targets = json::array();
  // Figure and verdict become null when they are unset, which keeps "not measured" apart from 0
  // and from false.
  for (const BalanceTarget& t : Targets())
    targets.push_back({{"id", t.id},
                       {"target", t.text},
                       {"figure", OrNull(t.figure)},
                       {"unit", t.unit},
                       {"pass", OrNull(t.pass)},
                       {"complete", t.complete},
                       {"detail", t.detail}});
  json warnings = json::array();
  for (const BalanceWarning& w : Warnings())
    warnings.push_back({{"kind", w.kind}, {"ads", w.ads}, {"policy", w.policy}, {"text", w.text}});
  return {
      {"policies", policies}, {"overall", overall}, {"targets", targets}, {"warnings", warnings}, {"margins", margins}};
}

}  // namespace Qor::App
