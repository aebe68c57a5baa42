/*
 * Turns the battle's end into a panel, a payout and a scene reload. While enabled it listens to
 * the wallet for the balance, to the stages for the rewards and to the battle for won or lost; the
 * first of those two opens its panel and locks out the other through resultShown_. The panel's
 * button then pays the stored reward, and resultPaid_, shared by both buttons, stops a second
 * payment. Nothing here clears these two flags.
 */
#include "screens/result_screen.h"

#include <string>

#include <fmt/format.h>

#include "core/game_store.h"
#include "core/music_tracks.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/stage_manager.h"
#include "platform/audio.h"
#include "level/victory_stars.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "startup/ad_manager.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr int kGameScene = 0;
constexpr int32_t kFirstInterstitialAfter = 3;  // levels won before interstitials begin
}  // namespace

void ResultScreen::OnEnable() {
  wallet_ = GetScene().FindActive<Wallet>();
  if (Wallet* wallet = wallet_.Get())
    moneyListener_ = wallet->balanceChanged.Add([this](int32_t balance) { ShowMoney(balance); }, this);
  // The result screen stands before the battle and the stages in the scene, so it listens before
  // the stages are laid out.
  if (BattleController* battle = SceneServices::Find<BattleController>()) {
    wonListener_ = battle->won.Add([this] { ShowVictory(); }, this);
    lostListener_ = battle->lost.Add([this] { ShowDefeat(); }, this);
  }
  if (StageManager* stages = SceneServices::Find<StageManager>())
    rewardsListener_ = stages->rewardsSet.Add([this](int32_t win, int32_t lose) { SetRewards(win, lose); }, this);
}

// The handlers capture this, so the four subscriptions are dropped when the component is disabled;
// OnEnable makes them anew.
void ResultScreen::OnDisable() {
  moneyListener_.Reset();
  wonListener_.Reset();
  lostListener_.Reset();
  rewardsListener_.Reset();
}

void ResultScreen::OnStart() {
  rotation_.Load();
  engine::Log::Info("result screen: stage look {}", rotation_.Look());
  engine::Log::Info("result screen: wins in look {}", rotation_.WinsOnLook());
  const LevelCounter* counter = SceneServices::Find<LevelCounter>();
  if (engine::Label* label = levelLabel.Get())
    label->SetText(kLevelPrefix + std::to_string(OneBased(counter ? counter->CompletedLevels() : 0)));
}

void ResultScreen::ShowMoney(int32_t balance) {
  if (engine::Label* label = moneyLabel.Get()) label->SetText(std::to_string(balance));
}

void ResultScreen::SetRewards(int32_t win, int32_t lose) {
  winReward_ = win;
  loseReward_ = lose;
  if (engine::Label* label = loseRewardLabel.Get()) label->SetText(kRewardPrefix + std::to_string(lose));
  if (engine::Label* label = winRewardLabel.Get()) label->SetText(kRewardPrefix + std::to_string(win));
}

void ResultScreen::CountStars() {
  const BattleController* battle = SceneServices::Find<BattleController>();
  const RefList<Fighter>* army = battle ? battle->ArmyInBattle() : nullptr;
  // Without a battle or an army, the counts passed on are 0.
  stars_ = VictoryStars(army ? army->Count() : 0, battle ? battle->ArmyAtStageStart() : 0);
  // Stars fill from the left: with stars_ at 2, images 0 and 1 take earnedStar and the rest
  // missingStar.
  for (size_t i = 0; i < stars.size(); ++i)
    if (engine::Image* star = stars[i].Get()) star->color = static_cast<int32_t>(i) < stars_ ? earnedStar : missingStar;
}

void ResultScreen::WriteAdvice() {
  engine::Label* label = defeatAdvice.Get();
  if (!label) return;
  const Shop* shop = SceneServices::Find<Shop>();
  const Wallet* wallet = wallet_.Get();
  // The defeat reward is paid at the button press, after this line is shown, so it is added here:
  // 40 coins and a reward of 10 are judged as 50.
  const int32_t coins = SaturatingAdd(wallet ? wallet->Balance() : 0, loseReward_);
  // A negative index means there is no purchase to name, whether the shop is absent or offers none
  // within the coins; the label then falls back to kTryAgain.
  const int purchase = shop ? shop->CheapestAffordable(coins) : -1;
  // fmt::runtime moves the check of the format to run time, so kBuyAdvice must keep placeholders
  // that fit the title and the price, or fmt throws.
  label->SetText(purchase < 0 ? std::string(kTryAgain)
                              : fmt::format(fmt::runtime(kBuyAdvice), shop->purchases[purchase].title, shop->PriceOf(purchase)));
}

void ResultScreen::EndEntrance(const engine::Ref<engine::GameObject>& panel) {
  if (engine::GameObject* shown = panel.Get()) engine::FinishIntros(*shown);
}

void ResultScreen::ShowVictory() {
  if (resultShown_) return;
  CountStars();
  if (engine::GameObject* panel = victoryPanel.Get()) panel->SetActive(true);
  // A win drops the saved stage; a defeat keeps it.
  Store().Delete(SaveKeys::kCurrentStage);
  resultShown_ = true;
  Announce(victorySound);
}

void ResultScreen::ShowDefeat() {
  if (resultShown_) return;
  WriteAdvice();
  if (engine::GameObject* panel = defeatPanel.Get()) panel->SetActive(true);
  resultShown_ = true;
  Announce(defeatSound);
}

void ResultScreen::Announce(engine::Ref<engine::SoundSource>& jingle) {
  if (engine::SoundSource* sound = jingle.Get()) sound->Play();
  engine::Audio::PlayMusic(MusicTracks::kMenu);
  AdManager::Instance().ShowBanner();
}

void ResultScreen::WinButton() {
  if (resultPaid_) return;
  // Set before anything is paid, so a second press ahead of the reload adds no coins and counts no
  // win.
  resultPaid_ = true;
  EndEntrance(victoryPanel);
  if (BattleController* battle = SceneServices::Find<BattleController>()) battle->PlayClick();
  if (Wallet* wallet = wallet_.Get()) wallet->AddCoins(winReward_);
  LevelCounter* counter = SceneServices::Find<LevelCounter>();
  if (counter) counter->Increment();
  AdvanceLookRotation();
  AdManager& ads = AdManager::Instance();
  ads.HideBanner();
  // Read after Increment, so the level just won counts: 3 completed levels show no interstitial, 4
  // do.
  if (counter && counter->CompletedLevels() > kFirstInterstitialAfter) ads.ShowInterstitial();
  GetEngine().LoadScene(kGameScene);
}

void ResultScreen::LoseButton() {
  if (resultPaid_) return;
  resultPaid_ = true;
  EndEntrance(defeatPanel);
  if (BattleController* battle = SceneServices::Find<BattleController>()) battle->PlayClick();
  AdManager::Instance().HideBanner();
  if (Wallet* wallet = wallet_.Get()) wallet->AddCoins(loseReward_);
  GetEngine().LoadScene(kGameScene);
}

void ResultScreen::AdvanceLookRotation() { rotation_.CountWin(); }

}  // namespace Qor
