/*
 * Sells four purchases and keeps how often each was bought, a count that sets its price and is
 * saved. OnWake loads the counts, and OnStart subscribes to balance and ads changes. A press goes
 * through BuyUnit or Upgrade, which either takes coins and grants at once or starts a rewarded
 * video whose completion calls a rewarded handler later. Both ways meet in GrantUnit or
 * GrantUpgrade, where the count rises, the army changes, the counts are saved and the labels are
 * redrawn.
 */
#include "economy/upgrade_ui.h"

#include <string>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/price_table.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/player_army.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "screens/tutorial.h"
#include "startup/ad_manager.h"
#include "startup/app_flags.h"
#include "startup/startup_gate.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
// The position of a key is its Purchase value. The counts, price rows, labels and icons use the
// same index, so a key moved here would load one purchase's count into another.
constexpr std::array<const char*, 4> kLevelKeys = {SaveKeys::kWarriorsBought, SaveKeys::kArchersBought,
                                                   SaveKeys::kWarriorLevel, SaveKeys::kArcherLevel};
constexpr int kTutorialVideoStep = 4;  // videos for units open only past this tutorial step
}  // namespace

void QorUpgradeUI::OnWake() {
  HideMaxLevelTips();
  for (size_t i = 0; i < kLevelKeys.size(); ++i) {
    _purchaseLevels[i] = Store().GetInt(kLevelKeys[i], 0);
    // The corrected 0 lives in memory only; the store keeps the negative value until the next
    // SaveLevels.
    if (_purchaseLevels[i] < 0) {
      engine::Log::Info("stored {} {} is below 0; using 0", kLevelKeys[i], _purchaseLevels[i]);
      _purchaseLevels[i] = 0;
    }
  }
  _wallet = GetScene().FindActive<Wallet>();
  RefreshLabels();
}

void QorUpgradeUI::OnStart() {
  // The first pass is made directly, because the listeners below run only on later changes.
  RefreshAdIcons();
  if (Wallet* wallet = _wallet.Get())
    _balanceListener = wallet->BalanceChanged.Add([this](int32_t balance) { RefreshUnitAdIcons(balance); }, this);
  if (StartupGate* gate = StartupGate::Instance())
    _adsEnabledListener = gate->OnAdsEnabled.Add([this] { RefreshAdIcons(); }, this);
}

void QorUpgradeUI::OnDestroyed() {
  // Both listeners capture a bare this, so they must be unhooked before the component is gone.
  _balanceListener.Reset();
  _adsEnabledListener.Reset();
}

// The price follows the purchase's own count, so a buyer must read it before the grant raises that
// count.
int32_t QorUpgradeUI::PriceOf(int index) const { return PriceTable::Price(PriceTable::PriceRows[index], _purchaseLevels[index]); }

int32_t QorUpgradeUI::Balance() const {
  const Wallet* wallet = _wallet.Get();
  return wallet ? wallet->Balance : 0;
}

void QorUpgradeUI::PlayClick() const {
  if (BattleController* battle = SceneServices::BattleController()) battle->PlayClick();
}

void QorUpgradeUI::RefreshLabels() {
  for (size_t i = 0; i < upgradePriceDisplayText.size() && i < _purchaseLevels.size(); ++i) {
    if (engine::Label* price = upgradePriceDisplayText[i].Get()) price->SetText(std::to_string(PriceOf(static_cast<int>(i))));
    if (i < levelDisplayText.size())
      if (engine::Label* level = levelDisplayText[i].Get()) level->SetText(std::to_string(OneBased(_purchaseLevels[i])));
  }
  // The first two cards count units rather than levels, so this replaces what the loop just wrote
  // and must stay after it. With nothing bought, warriors read 2 and archers 0.
  if (levelDisplayText.size() > 1) {
    if (engine::Label* warriors = levelDisplayText[0].Get()) warriors->SetText(std::to_string(SaturatingAdd(_purchaseLevels[0], 2)));
    if (engine::Label* archers = levelDisplayText[1].Get()) archers->SetText(std::to_string(_purchaseLevels[1]));
  }
}

// A scene without a tutorial puts no limit on videos. With one, step 4 still refuses and step 5
// allows.
bool QorUpgradeUI::VideoAllowedByTutorial() const {
  const QorTutorial* tutorial = SceneServices::QorTutorial();
  return !tutorial || tutorial->CurrentStep() > kTutorialVideoStep;
}

// The announced balance is ignored and the wallet read again, so the listener and RefreshAdIcons
// decide from the same source.
void QorUpgradeUI::RefreshUnitAdIcons(int32_t) {
  const int32_t balance = Balance();
  for (int index : {kWarrior, kArcher}) {
    // A video stands in only for a price the player cannot meet: at a price of 100, a balance of
    // 99 can bring the icon and 100 keeps the price. BuyUnit tests the same conditions, so a
    // change here belongs there too.
    bool video = AppFlags::AdsEnabled && balance < PriceOf(index);
    if (index == kWarrior)
      if (const QorTutorial* tutorial = SceneServices::QorTutorial())
        engine::Log::Info("shop: tutorial at step {}", tutorial->CurrentStep());
    video = video && VideoAllowedByTutorial();
    if (index < static_cast<int>(adIcons.size()))
      if (engine::GameObject* icon = adIcons[index].Get()) icon->SetActive(video);
    if (index < static_cast<int>(upgradePriceDisplayText.size()))
      if (engine::Label* price = upgradePriceDisplayText[index].Get()) price->Object().SetActive(!video);
  }
}

void QorUpgradeUI::RefreshAdIcons() {
  RefreshUnitAdIcons(Balance());
  // Upgrades ignore balance and tutorial: once ads are on they show the video mark, matching the
  // branch Upgrade takes.
  for (int index : {kWarriorUpgrade, kArcherUpgrade}) {
    if (index < static_cast<int>(adIcons.size()))
      if (engine::GameObject* icon = adIcons[index].Get()) icon->SetActive(AppFlags::AdsEnabled);
    if (index < static_cast<int>(upgradePriceDisplayText.size()))
      if (engine::Label* price = upgradePriceDisplayText[index].Get()) price->Object().SetActive(!AppFlags::AdsEnabled);
  }
}

// All four counts are written whichever one changed. The purchase sound is played here too, so a
// call made without a purchase would be heard as one.
void QorUpgradeUI::SaveLevels() {
  for (size_t i = 0; i < kLevelKeys.size(); ++i) Store().SetInt(kLevelKeys[i], _purchaseLevels[i]);
  if (engine::SoundSource* sound = upgradeAudioSource.Get()) sound->Play();
}

void QorUpgradeUI::ShowTip(const std::string& text) {
  engine::Label* tip = maxlevelTipsText.Get();
  if (!tip) return;
  tip->SetText(text);
  // A tip already on screen only changes its text and keeps the first tip's timer: one replaced
  // after 0.6 s shows the new text for the remaining 0.4 s.
  if (!tip->Object().ActiveSelf()) {
    ShowMaxLevelTips();
    RunLater(&QorUpgradeUI::HideMaxLevelTips, kTipSeconds);
  }
}

void QorUpgradeUI::ShowMaxLevelTips() {
  if (engine::Label* tip = maxlevelTipsText.Get()) tip->Object().SetActive(true);
}

void QorUpgradeUI::HideMaxLevelTips() {
  if (engine::Label* tip = maxlevelTipsText.Get()) tip->Object().SetActive(false);
}

void QorUpgradeUI::BuyWarrior() { BuyUnit(kWarrior); }
void QorUpgradeUI::BuyArcher() { BuyUnit(kArcher); }
void QorUpgradeUI::UpgradeWarriors() { Upgrade(kWarriorUpgrade); }
void QorUpgradeUI::UpgradeArchers() { Upgrade(kArcherUpgrade); }

void QorUpgradeUI::BuyUnit(Purchase purchase) {
  PlayClick();
  const PlayerArmy* army = SceneServices::PlayerArmy();
  const int32_t n = army ? army->SpawnedCount : 0;
  engine::Log::Info("shop: army of {} units", n);
  const int32_t price = PriceOf(purchase);
  // Coins are tested before room, so a player short of coins with a full army is told about the
  // coins or sent to a video. The video path checks room when the reward arrives.
  if (Balance() < price) {
    if (AppFlags::AdsEnabled && VideoAllowedByTutorial()) {
      // The completion holds the shop by reference: a reward that arrives after a reload finds
      // it gone and does nothing.
      engine::Ref<QorUpgradeUI> self(this);
      AdManager::Instance().ShowRewarded([self, purchase](bool earned) {
        if (QorUpgradeUI* shop = self.Get())
          purchase == kWarrior ? shop->OnWarriorRewarded(earned) : shop->OnArcherRewarded(earned);
      });
      return;
    }
    ShowTip(kNotEnoughCoinsTip);
    return;
  }
  if (n >= MaxArmySize) {
    ShowTip(purchase == kWarrior ? kWarriorCapTip : kArcherCapTip);
    return;
  }
  if (Wallet* wallet = _wallet.Get()) wallet->SpendCoins(price);
  GrantUnit(purchase);
  // Buying an archer is what step 1 of the tutorial waits for. The video path has no such move, as
  // it opens only past step 4.
  if (purchase == kArcher)
    if (QorTutorial* tutorial = SceneServices::QorTutorial(); tutorial && tutorial->CurrentStep() == 1) tutorial->GoToStep(2, true);
}

// Shared by coins and videos; it checks neither payment nor room, so callers must have done both.
void QorUpgradeUI::GrantUnit(Purchase purchase) {
  _purchaseLevels[purchase] = SaturatingAdd(_purchaseLevels[purchase], 1);
  if (PlayerArmy* army = SceneServices::PlayerArmy()) purchase == kWarrior ? army->AddWarrior() : army->AddArcher();
  SaveLevels();
  RefreshLabels();
}

// The video replaces the price, so no coins are taken; an unearned reward changes nothing.
void QorUpgradeUI::OnWarriorRewarded(bool earned) {
  if (!earned) return;
  // The army is measured when the reward arrives, so two videos started at 54 cannot make 56.
  const PlayerArmy* army = SceneServices::PlayerArmy();
  if (army && army->SpawnedCount < MaxArmySize) GrantUnit(kWarrior);
  else ShowTip(kWarriorCapTip);
}

void QorUpgradeUI::OnArcherRewarded(bool earned) {
  if (!earned) return;
  const PlayerArmy* army = SceneServices::PlayerArmy();
  if (army && army->SpawnedCount < MaxArmySize) GrantUnit(kArcher);
  else ShowTip(kArcherCapTip);
}

void QorUpgradeUI::Upgrade(Purchase purchase) {
  PlayClick();
  // With ads on, an upgrade is paid by video even when the coins would suffice, and the coin path
  // below is not reached.
  if (AppFlags::AdsEnabled) {
    engine::Ref<QorUpgradeUI> self(this);
    AdManager::Instance().ShowRewarded([self, purchase](bool earned) {
      if (QorUpgradeUI* shop = self.Get())
        purchase == kWarriorUpgrade ? shop->OnWarriorUpgradeRewarded(earned) : shop->OnArcherUpgradeRewarded(earned);
    });
    return;
  }
  const int32_t price = PriceOf(purchase);
  // A balance equal to the price is enough.
  if (Balance() >= price) {
    if (Wallet* wallet = _wallet.Get()) wallet->SpendCoins(price);
    GrantUpgrade(purchase);
  } else {
    ShowTip(kNotEnoughCoinsTip);
  }
}

void QorUpgradeUI::GrantUpgrade(Purchase purchase) {
  // The level rises before Respawn, so whatever reads it while the units are made again gets the
  // new one.
  _purchaseLevels[purchase] = SaturatingAdd(_purchaseLevels[purchase], 1);
  if (PlayerArmy* army = SceneServices::PlayerArmy()) army->Respawn();
  SaveLevels();
  RefreshLabels();
}

void QorUpgradeUI::OnWarriorUpgradeRewarded(bool earned) {
  if (earned) GrantUpgrade(kWarriorUpgrade);
}

void QorUpgradeUI::OnArcherUpgradeRewarded(bool earned) {
  if (earned) GrantUpgrade(kArcherUpgrade);
}

}  // namespace Qor
