#include "app/campaign.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/buying_policy.h"
#include "app/game.h"
#include "app/game_probe.h"
#include "content/screen_layout.h"
#include "core/saturating.h"
#include "core/scene_services.h"
#include "economy/upgrade_ui.h"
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
}  // namespace

std::string SummaryText(const CampaignSummary& s, double wallSeconds) {
  return fmt::format("levels     {} played: {} won, {} lost (levels won in total: {})\n"
                     "battles    {}, {} stages cleared on the way\n"
                     "coins      {}\n"
                     "army       {} warriors, {} archers; warrior level {}, archer level {}\n"
                     "shop       {} coin purchases, {} videos watched\n"
                     "game time  {:.1f} s\n"
                     "wall time  {:.2f} s\n",
                     s.levelsPlayed, s.won, s.lost, s.completedLevels, s.battles, s.stagesCleared, s.coins, s.warriors,
                     s.archers, OneBased(s.warriorLevel), OneBased(s.archerLevel), s.coinPurchases, s.videosWatched,
                     s.gameSeconds, wallSeconds);
}

std::string ProgressText(const CampaignSummary& s, int wanted) {
  const int64_t played = std::clamp<int64_t>(s.levelsPlayed, 0, std::max(wanted, 0));
  const int filled = wanted > 0 ? static_cast<int>(kBarWidth * played / wanted) : kBarWidth;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  return fmt::format("[{}] {}/{} levels (won {}, lost {}), {} coins ", bar, s.levelsPlayed, wanted, s.won, s.lost, s.coins);
}

CampaignSummary Campaign::Play(int levels, const Progress& progress) {
  CampaignSummary summary;
  if (progress) {
    Fill(summary);
    progress(summary, levels);
  }
  while (summary.levelsPlayed < levels && summary.error.empty()) {
    const int before = summary.levelsPlayed;
    PlayBattle(summary);
    // A halted game says why better than the screen it never reached.
    if (_game.Halted()) summary.error = _game.HaltReason();
    if (progress && summary.levelsPlayed != before) {
      Fill(summary);
      progress(summary, levels);
    }
  }
  Fill(summary);
  return summary;
}

void Campaign::AnswerInterstitial() {
  // An interstitial follows the victory button from the fourth won level on; it is watched
  // to its end like every ad the autoplayer meets.
  engine::InProcessAdNetwork& network = _game.AdNetwork();
  if (!network.GetStats().showing) return;
  network.Complete();
  _game.Frame();
}

bool Campaign::PlayBattle(CampaignSummary& summary) {
  const GameProbe probe(_game);
  AnswerInterstitial();
  if (!_game.AdvanceUntil([&] { return probe.Holds(ProbeCondition::Menu); }, kScreenLimitSeconds)) {
    summary.error = "the menu did not come up";
    return false;
  }
  const BuyingPolicy::Trip trip = _hooks.shop ? _hooks.shop(_game) : BuyingPolicy::Shop(_game);
  summary.coinPurchases += trip.coinPurchases;
  summary.videosWatched += trip.videosWatched;
  if (const engine::PressOutcome pressed = _game.Press(kStartButton); pressed != engine::PressOutcome::Pressed) {
    summary.error = fmt::format("the start button could not be pressed: {}", engine::ToString(pressed));
    return false;
  }
  ++summary.battles;
  if (_hooks.battleStarted) _hooks.battleStarted();
  if (!_game.AdvanceUntil([&] { return probe.Holds(ProbeCondition::BattleOver); }, kBattleLimitSeconds)) {
    summary.error = fmt::format("battle {} had no outcome after {} s of game time", summary.battles, kBattleLimitSeconds);
    return false;
  }
  if (_hooks.battleOver) _hooks.battleOver(probe.Battle());
  switch (probe.Battle()) {
    case BattleState::Cleared: ++summary.stagesCleared; return true;
    case BattleState::Won:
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

bool Campaign::ClaimResult(const char* panel, const char* button, CampaignSummary& summary) {
  const GameProbe probe(_game);
  if (!_game.AdvanceUntil([&] { return probe.PanelShown(panel); }, kScreenLimitSeconds)) {
    summary.error = fmt::format("the {} panel did not come up", panel);
    return false;
  }
  if (const engine::PressOutcome pressed = _game.Press(button); pressed != engine::PressOutcome::Pressed) {
    summary.error = fmt::format("the {} button could not be pressed: {}", panel, engine::ToString(pressed));
    return false;
  }
  ++summary.levelsPlayed;
  return true;
}

void Campaign::Fill(CampaignSummary& summary) const {
  if (const Wallet* wallet = SceneServices::Wallet()) summary.coins = wallet->Balance;
  if (const LevelCounter* counter = SceneServices::LevelCounter()) summary.completedLevels = counter->CompletedLevels;
  if (const PlayerArmy* army = SceneServices::PlayerArmy()) {
    summary.warriors = army->WarriorCount;
    summary.archers = army->ArcherCount;
  }
  if (const QorUpgradeUI* shop = SceneServices::QorUpgradeUI()) {
    summary.warriorLevel = shop->WarriorLevel();
    summary.archerLevel = shop->ArcherLevel();
  }
  summary.gameSeconds = _game.GetEngine().GetTime().time;
}

}  // namespace Qor::App
