#pragma once
// The autoplayer behind `qor sim`: level after level it shops by the buying policy, presses
// start, lets the battle run, and presses the result panel's button. A level counts as played
// once its result (victory or defeat) was claimed, so `levels` is the number of results.
// Everything happens through the game's own buttons and game time, so for one seed and one
// starting save the run is the same every time.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/buying_policy.h"
#include "app/game_probe.h"

namespace Qor {
class Game;
}

namespace Qor::App {

struct CampaignSummary {
  int levelsPlayed = 0;
  int won = 0;
  int lost = 0;
  int battles = 0;
  int stagesCleared = 0;  // ordinary stages cleared (the army moved on)
  int coinPurchases = 0;
  int videosWatched = 0;
  int32_t coins = 0;
  int32_t completedLevels = 0;
  std::vector<int32_t> unitCounts;     // by kind
  std::vector<int32_t> upgradeLevels;  // by kind
  double gameSeconds = 0;
  std::string error;  // why the run stopped early; empty when every level was played

  bool operator==(const CampaignSummary&) const = default;
};

// What `qor sim` prints at the end: one line per subject, levels shown counted from 1.
std::string SummaryText(const CampaignSummary& summary, double wallSeconds);
// The progress bar's line (without the carriage return that redraws it in place).
std::string ProgressText(const CampaignSummary& soFar, int levelsWanted);

// What a caller may decide or watch along the way (the balance report); every member may be empty.
struct CampaignHooks {
  std::function<BuyingPolicy::Trip(Game&)> shop;  // the trip before each battle; empty: BuyingPolicy::GoShopping
  std::function<void()> battleStarted;            // the frame the start button acted in
  std::function<void(BattleState)> battleOver;    // the frame the battle was cleared, won or lost
};

class Campaign {
 public:
  // Game time a battle may take before the run is called stuck.
  static constexpr double kBattleLimitSeconds = 900;
  // Game time the menu or a result panel may take to come up.
  static constexpr double kScreenLimitSeconds = 30;

  // Called before the first level and after each played one.
  using Progress = std::function<void(const CampaignSummary& soFar, int levelsWanted)>;

  explicit Campaign(Game& game, CampaignHooks hooks = {}) : game_(game), hooks_(std::move(hooks)) {}
  CampaignSummary Play(int levels, const Progress& progress = {});

 private:
  // One battle from the menu to its outcome; false (with the summary's error) when stuck.
  bool PlayBattle(CampaignSummary& summary);
  bool ClaimResult(const char* panel, const char* button, CampaignSummary& summary);
  void AnswerInterstitial();
  void Fill(CampaignSummary& summary) const;

  Game& game_;
  CampaignHooks hooks_;
};

}  // namespace Qor::App
