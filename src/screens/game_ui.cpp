/*
 * Shows the coins, level number and rewards, opens a single result panel and pays out through its
 * button. SetRewards stores the amounts that WinButton and LoseButton later add to the wallet, so
 * it has to come before a press. _resultShown lets the first result win and _resultPaid lets one
 * press pay; nothing here clears either, and both buttons end by loading the scene again.
 */
#include "screens/game_ui.h"

#include <string>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "startup/ad_manager.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr int kGameScene = 0;
constexpr int32_t kFirstInterstitialAfter = 3;  // levels won before interstitials begin
}  // namespace

void QorGameUI::OnEnable() {
  _wallet = GetScene().FindActive<Wallet>();
  if (Wallet* wallet = _wallet.Get())
    _moneyListener = wallet->BalanceChanged.Add([this](int32_t balance) { ShowMoney(balance); }, this);
}

void QorGameUI::OnDisable() { _moneyListener.Reset(); }

void QorGameUI::OnStart() {
  engine::SaveStore& store = Store();
  StageSetIndex = store.GetInt(SaveKeys::kStageSetIndex, 0);
  WinsInSet = store.GetInt(SaveKeys::kWinsInSet, 0);
  // Stored values the game never writes are brought back into its range.
  if (StageSetIndex < 0 || StageSetIndex >= kStageLooks) StageSetIndex = 0;
  // A look lasts two wins, so the stored count is 0 or 1; the second win is written back as 0.
  if (WinsInSet < 0 || WinsInSet > 1) WinsInSet = 0;
  engine::Log::Info("result screen: stage look {}", StageSetIndex);
  engine::Log::Info("result screen: wins in look {}", WinsInSet);
  const LevelCounter* counter = SceneServices::LevelCounter();
  if (engine::Label* label = levelDisplayText.Get())
    label->SetText(kLevelPrefix + std::to_string(OneBased(counter ? counter->CompletedLevels : 0)));
}

void QorGameUI::ShowMoney(int32_t balance) {
  if (engine::Label* label = moneyDisplayText.Get()) label->SetText(std::to_string(balance));
}

void QorGameUI::SetRewards(int32_t win, int32_t lose) {
  _winReward = win;
  _loseReward = lose;
  if (engine::Label* label = rewardLoseDisplayText.Get()) label->SetText(kRewardPrefix + std::to_string(lose));
  if (engine::Label* label = rewardWinDisplayText.Get()) label->SetText(kRewardPrefix + std::to_string(win));
}

void QorGameUI::PlayCoinSound() {
  if (engine::SoundSource* sound = coinAudioSource.Get()) {
    sound->pitch = engine::Random::Range(0.9f, 1.1f);
    sound->Play();
  }
}

void QorGameUI::ShowVictory() {
  if (_resultShown) return;
  if (engine::GameObject* panel = winnerWrapper.Get()) panel->SetActive(true);
  // A win drops the saved stage; ShowDefeat leaves it in the store.
  Store().Delete(SaveKeys::kCurrentStage);
  _resultShown = true;
  AdManager::Instance().ShowBanner();
}

void QorGameUI::ShowDefeat() {
  if (_resultShown) return;
  if (engine::GameObject* panel = loseWrapper.Get()) panel->SetActive(true);
  _resultShown = true;
  AdManager::Instance().ShowBanner();
}

void QorGameUI::WinButton() {
  if (_resultPaid) return;
  _resultPaid = true;
  if (BattleController* battle = SceneServices::BattleController()) battle->PlayClick();
  if (Wallet* wallet = _wallet.Get()) wallet->AddCoins(_winReward);
  LevelCounter* counter = SceneServices::LevelCounter();
  // Counted before the interstitial test below, which therefore includes the level just won: 3
  // completed levels show none, 4 do.
  if (counter) counter->Increment();
  AdvanceStageSet();
  AdManager& ads = AdManager::Instance();
  ads.HideBanner();
  if (counter && counter->CompletedLevels > kFirstInterstitialAfter) ads.ShowInterstitial();
  GetEngine().LoadScene(kGameScene);
}

void QorGameUI::LoseButton() {
  if (_resultPaid) return;
  _resultPaid = true;
  if (BattleController* battle = SceneServices::BattleController()) battle->PlayClick();
  AdManager::Instance().HideBanner();
  // A defeat pays its reward but leaves the level counter and the stage look alone.
  if (Wallet* wallet = _wallet.Get()) wallet->AddCoins(_loseReward);
  GetEngine().LoadScene(kGameScene);
}

// Moves to the next look after every second win, wrapping from 2 to 0. From look 2 with 1 win, the
// count reaches 2, so look 0 and 0 wins are stored; from 0 wins only the count changes, to 1.
void QorGameUI::AdvanceStageSet() {
  WinsInSet = SaturatingAdd(WinsInSet, 1);
  if (WinsInSet >= 2) {
    WinsInSet = 0;
    StageSetIndex = StageSetIndex < 2 ? StageSetIndex + 1 : 0;
    Store().SetInt(SaveKeys::kStageSetIndex, StageSetIndex);
  }
  Store().SetInt(SaveKeys::kWinsInSet, WinsInSet);
}

}  // namespace Qor
