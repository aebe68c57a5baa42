/*
 * Plays battles in a loop until enough results are claimed or summary.error is set; that string is
 * what stops the run. PlayBattle goes from the menu through shopping and the start button to an
 * outcome, and ClaimResult presses the result panel's button. A cleared stage claims nothing, so
 * one level can take several battles. Fill copies the totals from the scene's services into the
 * summary before it is reported or returned.
 */
#include "app/campaign.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/buying_policy.h"
#include "app/game.h"
#include "app/game_probe.h"
#include "content/screen_layout.h"
#include "content/unit_kinds.h"
#include "core/saturating.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "platform/in_process_ad_network.h"

namespace Qor::App {

namespace engine = qor::engine;

namespace {
constexpr const char* kStartButton = "StartBattleButton";
constexpr const char* kWinButton = "WinButton";
constexpr const char* kLoseButton = "LoseButton";
constexpr int kBarWidth = 30;  // characters

// "27 warriors, 25 archers; warrior level 26, archer level 26": the army kind by kind, levels
// counted from 1 as the shop's cards show them.
std::string ArmyLine(const CampaignSummary& s) {
  std::string counts, levels;
  for (size_t i = 0; i < Content::kUnitKinds.size(); ++i) {
    const UnitKind& kind = Content::kUnitKinds[i];
    const char* comma = i == 0 ? "" : ", ";
    // A summary that was never filled has empty vectors; its missing kinds read as 0 units here
    // and as upgrade level 0 below.
    counts += fmt::format("{}{} {}", comma, i < s.unitCounts.size() ? s.unitCounts[i] : 0, kind.plural);
    levels += fmt::format("{}{} level {}", comma, kind.name, OneBased(i < s.upgradeLevels.size() ? s.upgradeLevels[i] : 0));
  }
  return counts + "; " + levels;
}

}  // namespace

std::string SummaryText(const CampaignSummary& s, double wallSeconds) {
  return fmt::format("levels     {} played: {} won, {} lost (levels won in total: {})\n"
                     "battles    {}, {} stages cleared on the way\n"
                     "coins      {}\n"
                     "army       {}\n"
                     "shop       {} coin purchases, {} videos watched\n"
                     "game time  {:.1f} s\n"
                     "wall time  {:.2f} s\n",
                     s.levelsPlayed, s.won, s.lost, s.completedLevels, s.battles, s.stagesCleared, s.coins, ArmyLine(s),
                     s.coinPurchases, s.videosWatched, s.gameSeconds, wallSeconds);
}

std::string ProgressText(const CampaignSummary& s, int wanted) {
  // The clamp keeps both bar lengths from going negative, while the text after the bar shows the
  // unclamped count. The 64-bit type keeps 30 * played from overflowing.
  const int64_t played = std::clamp<int64_t>(s.levelsPlayed, 0, std::max(wanted, 0));
  // With 3 of 8 levels played, 30 * 3 / 8 gives 11 filled characters and 19 dots. A wanted count
  // of 0 or less shows a full bar and avoids dividing by zero.
  const int filled = wanted > 0 ? static_cast<int>(kBarWidth * played / wanted) : kBarWidth;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  return fmt::format("[{}] {}/{} levels (won {}, lost {}), {} coins ", bar, s.levelsPlayed, wanted, s.won, s.lost, s.coins);
}

CampaignSummary Campaign::Play(int levels, const Progress& progress) {
  CampaignSummary summary;
  // Filled first, so the opening report already shows the coins the save starts with.
  if (progress) {
    Fill(summary);
    progress(summary, levels);
  }
  while (summary.levelsPlayed < levels && summary.error.empty()) {
    const int before = summary.levelsPlayed;
    PlayBattle(summary);
    // A halted game says why better than the screen it never reached.
    if (game_.Halted()) summary.error = game_.HaltReason();
    // A battle that only cleared a stage leaves levelsPlayed as it was and reports nothing.
    if (progress && summary.levelsPlayed != before) {
      Fill(summary);
      progress(summary, levels);
    }
  }
  // Also runs after an error, so the summary shows the state in which the run stopped.
  Fill(summary);
  return summary;
}

void Campaign::AnswerInterstitial() {
  // An interstitial follows the victory button from the fourth won level on; it is watched
  // to its end like every ad the autoplayer meets.
  engine::InProcessAdNetwork& network = game_.AdNetwork();
  // Usually nothing is showing, and then no frame is spent.
  if (!network.GetStats().showing) return;
  network.Complete();
  game_.Frame();
}

bool Campaign::PlayBattle(CampaignSummary& summary) {
  const GameProbe probe(game_);
  // The ad would come from the previous battle's victory button, so it is answered here, before
  // the wait for the menu.
  AnswerInterstitial();
  if (!game_.AdvanceUntil([&] { return probe.Holds(ProbeCondition::Menu); }, kScreenLimitSeconds)) {
    summary.error = "the menu did not come up";
    return false;
  }
  // A shop hook replaces the default trip entirely. Only the two counts are added up; the trip's
  // coinsSpent is not kept.
  const BuyingPolicy::Trip trip = hooks_.shop ? hooks_.shop(game_) : BuyingPolicy::GoShopping(game_);
  summary.coinPurchases += trip.coinPurchases;
  summary.videosWatched += trip.videosWatched;
  if (const engine::PressOutcome pressed = game_.Press(kStartButton); pressed != engine::PressOutcome::Pressed) {
    summary.error = fmt::format("the start button could not be pressed: {}", engine::ToString(pressed));
    return false;
  }
  // Counted as soon as the start press worked, so a battle that then gets stuck is included.
  ++summary.battles;
  if (hooks_.battleStarted) hooks_.battleStarted();
  if (!game_.AdvanceUntil([&] { return probe.Holds(ProbeCondition::BattleOver); }, kBattleLimitSeconds)) {
    summary.error = fmt::format("battle {} had no outcome after {} s of game time", summary.battles, kBattleLimitSeconds);
    return false;
  }
  // Called before the result is claimed: levelsPlayed, won and lost do not include this battle
  // yet.
  if (hooks_.battleOver) hooks_.battleOver(probe.Battle());
  switch (probe.Battle()) {
    case BattleState::Cleared: ++summary.stagesCleared; return true;
    case BattleState::Won:
      // won and lost rise only after a successful claim, which also raises levelsPlayed, so won +
      // lost equals levelsPlayed whenever PlayBattle returns.
      if (!ClaimResult(Content::Screens::kVictory, kWinButton, summary)) return false;
      ++summary.won;
      return true;
    case BattleState::Lost:
      if (!ClaimResult(Content::Screens::kDefeat, kLoseButton, summary)) return false;
      ++summary.lost;
      return true;
    case BattleState::Idle:
    case BattleState::Running: break;
  }
  summary.error = "the battle ended in no known state";
  return false;
}

// Waits for the panel before pressing, since the battle's outcome can be known before its panel is
// shown.
bool Campaign::ClaimResult(const char* panel, const char* button, CampaignSummary& summary) {
  const GameProbe probe(game_);
  if (!game_.AdvanceUntil([&] { return probe.PanelShown(panel); }, kScreenLimitSeconds)) {
    summary.error = fmt::format("the {} panel did not come up", panel);
    return false;
  }
  if (const engine::PressOutcome pressed = game_.Press(button); pressed != engine::PressOutcome::Pressed) {
    summary.error = fmt::format("the {} button could not be pressed: {}", panel, engine::ToString(pressed));
    return false;
  }
  ++summary.levelsPlayed;
  return true;
}

// Can be called repeatedly: it overwrites and never adds. Without a wallet or level counter the
// earlier value stays, while the per-kind vectors restart at 0.
void Campaign::Fill(CampaignSummary& summary) const {
  if (const Wallet* wallet = SceneServices::Find<Wallet>()) summary.coins = wallet->Balance();
  if (const LevelCounter* counter = SceneServices::Find<LevelCounter>()) summary.completedLevels = counter->CompletedLevels();
  const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
  const Shop* shop = SceneServices::Find<Shop>();
  summary.unitCounts.assign(Content::kUnitKinds.size(), 0);
  summary.upgradeLevels.assign(Content::kUnitKinds.size(), 0);
  for (int kind = 0; kind < static_cast<int>(Content::kUnitKinds.size()); ++kind) {
    if (army) summary.unitCounts[kind] = army->Count(kind);
    if (shop) summary.upgradeLevels[kind] = shop->UpgradeLevel(kind);
  }
  // This is the engine's clock, not the time since Play began.
  summary.gameSeconds = game_.GetEngine().GetTime().time;
}

}  // namespace Qor::App
