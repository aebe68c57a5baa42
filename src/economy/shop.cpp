/*
 * Runs the card shop: it prices each purchase from its stored level, takes coins or a rewarded
 * video, grants a unit or an upgrade, and repaints the cards. A press enters through Buy and
 * reaches the same grant step by either payment, which raises the level, changes the army, saves
 * and refreshes. Purchases, cards and stored levels share one index, so their order must match.
 * Balance changes and the ads switch come in through listeners and refresh the icons, from which
 * the card looks are then derived.
 */
#include "economy/shop.h"

#include <string>

#include <fmt/format.h>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/scene_services.h"
#include "economy/price_table.h"
#include "economy/shop_army.h"
#include "economy/shop_guide.h"
#include "economy/wallet.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "startup/ad_manager.h"
#include "startup/app_flags.h"
#include "startup/startup_gate.h"

namespace Qor {

namespace engine = qor::engine;

// Levels and wallet come before the labels, because prices index the levels and the looks compare
// those prices with the balance. A negative stored level counts as 0.
void Shop::OnWake() {
  HideTipLine();
  purchaseLevels_.assign(purchases.size(), 0);
  for (size_t i = 0; i < purchases.size(); ++i) {
    const char* key = purchases[i].levelKey;
    purchaseLevels_[i] = Store().GetInt(key, 0);
    if (purchaseLevels_[i] < 0) {
      engine::Log::Info("stored {} {} is below 0; using 0", key, purchaseLevels_[i]);
      purchaseLevels_[i] = 0;
    }
  }
  wallet_ = GetScene().FindActive<Wallet>();
  RefreshLabels();
}

// Icons are set once before listening, so the cards are right without waiting for an event. A
// balance change can alter only the unit icons, while the ads switch alters both sorts.
void Shop::OnStart() {
  RefreshAdIcons();
  if (Wallet* wallet = wallet_.Get())
    balanceListener_ = wallet->balanceChanged.Add([this](int32_t balance) { RefreshUnitAdIcons(balance); }, this);
  if (StartupGate* gate = StartupGate::Instance())
    adsEnabledListener_ = gate->adsEnabled.Add([this] { RefreshAdIcons(); }, this);
}

// Both callbacks capture this shop, so their handles are released with it.
void Shop::OnDestroyed() {
  balanceListener_.Reset();
  adsEnabledListener_.Reset();
}

// The level is the count of earlier purchases: with a base of 10 and growth 1.4f, levels 0, 1 and
// 2 cost 10, 13 and 19.
int32_t Shop::PriceOf(int purchase) const {
  return PriceTable::Price(purchases[purchase].price, purchaseLevels_[purchase]);
}

// Returns an index into the purchases, or -1 when nothing on sale fits the coins. With no army
// found, units count as having room.
int Shop::CheapestAffordable(int32_t coins) const {
  const ShopArmy* army = SceneServices::Find<ShopArmy>();
  const bool armyHasRoom = !army || army->FieldedUnits() < kArmyCap;
  int cheapest = -1;
  for (int i = 0; i < static_cast<int>(purchases.size()) && i < static_cast<int>(purchaseLevels_.size()); ++i) {
    // Once monetisation is on, upgrades come only with a video, whatever the balance.
    const bool sold = purchases[i].grant == Grant::Unit ? armyHasRoom : !AppFlags::AdsEnabled;
    if (!sold || PriceOf(i) > coins) continue;
    // The strict comparison keeps the earlier row on a tie. With 15 coins and prices 13, 10 and
    // 10, the result is index 1.
    if (cheapest < 0 || PriceOf(i) < PriceOf(cheapest)) cheapest = i;
  }
  return cheapest;
}

int32_t Shop::UpgradeLevel(int kind) const {
  for (size_t i = 0; i < purchases.size() && i < purchaseLevels_.size(); ++i)
    if (purchases[i].grant == Grant::Upgrade && purchases[i].kind == kind) return purchaseLevels_[i];
  return 0;
}

int32_t Shop::Balance() const {
  const Wallet* wallet = wallet_.Get();
  return wallet ? wallet->Balance() : 0;
}

void Shop::PlayClick() const {
  if (engine::SoundSource* click = clickSound.Get()) click->Play();
}

void Shop::RefreshLabels() {
  for (size_t i = 0; i < cards.size() && i < purchaseLevels_.size(); ++i) {
    if (engine::Label* price = cards[i].price.Get()) price->SetText(std::to_string(PriceOf(static_cast<int>(i))));
    if (engine::Label* level = cards[i].level.Get())
      level->SetText(std::to_string(SaturatingAdd(purchaseLevels_[i], purchases[i].levelLabelOffset)));
  }
  RefreshLooks();
}

// The video state is read back from the card's icon, so icons must be updated before looks are
// refreshed.
CardLook Shop::LookOf(int purchase) const {
  const engine::GameObject* icon = cards.at(purchase).adIcon.Get();
  return CardLookFor(PriceOf(purchase), Balance(), icon && icon->ActiveSelf());
}

void Shop::RefreshLooks() {
  for (size_t i = 0; i < cards.size() && i < purchaseLevels_.size(); ++i) {
    const CardLook look = LookOf(static_cast<int>(i));
    const PriceColours& colours = look == CardLook::Unaffordable ? unaffordableColours : affordableColours;
    if (engine::Image* back = cards[i].priceBack.Get()) back->color = colours.back;
    if (engine::Label* price = cards[i].price.Get()) price->color = colours.text;
    if (engine::Pulse* pulse = cards[i].pulse.Get()) pulse->SetEnabled(look == CardLook::Affordable);
  }
}

bool Shop::VideoAllowedByTutorial() const {
  const ShopGuide* tutorial = SceneServices::Find<ShopGuide>();
  // Videos for units open only once the guide has shown the last start.
  return !tutorial || tutorial->CurrentStep() > TutorialStep::StartNextBattle;
}

// The passed balance is ignored and read again from the wallet. At a price of 13 with ads on and
// the guide permitting, 12 coins show the video icon and 13 show the price.
void Shop::RefreshUnitAdIcons(int32_t) {
  const int32_t balance = Balance();
  for (size_t i = 0; i < cards.size(); ++i) {
    const Purchase& purchase = purchases[i];
    if (purchase.grant != Grant::Unit) continue;
    bool video = AppFlags::AdsEnabled && balance < PriceOf(static_cast<int>(i));
    if (purchase.logsTutorialStep)
      if (const ShopGuide* tutorial = SceneServices::Find<ShopGuide>())
        engine::Log::Info("shop: tutorial at step {}", static_cast<int32_t>(tutorial->CurrentStep()));
    video = video && VideoAllowedByTutorial();
    if (engine::GameObject* icon = cards[i].adIcon.Get()) icon->SetActive(video);
    if (engine::Label* price = cards[i].price.Get()) price->Object().SetActive(!video);
  }
  RefreshLooks();
}

void Shop::RefreshAdIcons() {
  RefreshUnitAdIcons(Balance());
  for (size_t i = 0; i < cards.size(); ++i) {
    if (purchases[i].grant != Grant::Upgrade) continue;
    if (engine::GameObject* icon = cards[i].adIcon.Get()) icon->SetActive(AppFlags::AdsEnabled);
    if (engine::Label* price = cards[i].price.Get()) price->Object().SetActive(!AppFlags::AdsEnabled);
  }
  // A second pass is needed: the looks painted by the unit refresh came before the upgrade icons
  // changed.
  RefreshLooks();
}

// Writes every level, not just the changed one, and plays the purchase sound, so it belongs after
// a grant only.
void Shop::SaveLevels() {
  for (size_t i = 0; i < purchases.size(); ++i) Store().SetInt(purchases[i].levelKey, purchaseLevels_[i]);
  if (engine::SoundSource* sound = purchaseSound.Get()) sound->Play();
}

// While the line is visible only its text changes and the running timer stays, so each showing
// schedules a single hide.
void Shop::ShowTip(const std::string& text) {
  engine::Label* tip = tipLabel.Get();
  if (!tip) return;
  tip->SetText(text);
  if (!tip->Object().ActiveSelf()) {
    ShowTipLine();
    RunLater(&Shop::HideTipLine, kTipSeconds);
  }
}

// The format text comes from the table at run time, hence fmt::runtime; "{}" becomes 55. Only unit
// rows are passed here.
void Shop::ShowCapTip(int purchase) { ShowTip(fmt::format(fmt::runtime(purchases[purchase].capTip), kArmyCap)); }

void Shop::ShowTipLine() {
  if (engine::Label* tip = tipLabel.Get()) tip->Object().SetActive(true);
}

void Shop::HideTipLine() {
  if (engine::Label* tip = tipLabel.Get()) tip->Object().SetActive(false);
}

// This is the range check for the whole purchase path; the methods below index the tables
// directly.
void Shop::Buy(int purchase) {
  if (purchase < 0 || purchase >= static_cast<int>(purchases.size())) return;
  if (purchases[purchase].grant == Grant::Unit) BuyUnit(purchase);
  else Upgrade(purchase);
}

void Shop::WatchForReward(int purchase) {
  // The completion holds the shop by reference: a reward that arrives after a reload finds it
  // gone and does nothing.
  engine::Ref<Shop> self(this);
  AdManager::Instance().ShowRewarded([self, purchase](bool earned) {
    if (Shop* shop = self.Get()) shop->OnRewarded(purchase, earned);
  });
}

// Coins are checked before the cap, so a full army with too few coins gets the video or the coin
// tip. Nothing is spent until both checks pass. The price is read before the grant, which raises
// the level and with it the next price.
void Shop::BuyUnit(int purchase) {
  PlayClick();
  const ShopArmy* army = SceneServices::Find<ShopArmy>();
  const int32_t n = army ? army->FieldedUnits() : 0;
  engine::Log::Info("shop: army of {} units", n);
  const int32_t price = PriceOf(purchase);
  if (Balance() < price) {
    if (AppFlags::AdsEnabled && VideoAllowedByTutorial()) {
      WatchForReward(purchase);
      return;
    }
    ShowTip(kNotEnoughCoinsTip);
    return;
  }
  if (n >= kArmyCap) {
    ShowCapTip(purchase);
    return;
  }
  if (Wallet* wallet = wallet_.Get()) wallet->SpendCoins(price);
  GrantUnit(purchase);
  const Purchase& row = purchases[purchase];
  if (const auto& move = row.coinPurchaseMovesTutorial)
    if (ShopGuide* tutorial = SceneServices::Find<ShopGuide>(); tutorial && tutorial->CurrentStep() == move->from)
      tutorial->GoToStep(move->to, true);
}

// Shared by coin and video purchases, so it neither charges nor checks the cap; callers do that
// first.
void Shop::GrantUnit(int purchase) {
  purchaseLevels_[purchase] = SaturatingAdd(purchaseLevels_[purchase], 1);
  if (ShopArmy* army = SceneServices::Find<ShopArmy>()) army->AddUnit(purchases[purchase].kind);
  SaveLevels();
  RefreshLabels();
}

// With ads on, the balance is not looked at and no coins are taken.
void Shop::Upgrade(int purchase) {
  PlayClick();
  if (AppFlags::AdsEnabled) {
    WatchForReward(purchase);
    return;
  }
  const int32_t price = PriceOf(purchase);
  if (Balance() >= price) {
    if (Wallet* wallet = wallet_.Get()) wallet->SpendCoins(price);
    GrantUpgrade(purchase);
  } else {
    ShowTip(kNotEnoughCoinsTip);
  }
}

// The level rises before the respawn, so a call to UpgradeLevel made during it already gets the
// new value.
void Shop::GrantUpgrade(int purchase) {
  purchaseLevels_[purchase] = SaturatingAdd(purchaseLevels_[purchase], 1);
  if (ShopArmy* army = SceneServices::Find<ShopArmy>()) army->Respawn();
  SaveLevels();
  RefreshLabels();
}

// An unearned reward changes nothing, and no coins need returning since the video path took none.
// Upgrades skip the cap because they add no unit.
void Shop::OnRewarded(int purchase, bool earned) {
  if (!earned) return;
  if (purchases[purchase].grant == Grant::Upgrade) {
    GrantUpgrade(purchase);
    return;
  }
  // The army is measured when the reward arrives, so two videos started at 54 cannot make 56.
  const ShopArmy* army = SceneServices::Find<ShopArmy>();
  if (army && army->FieldedUnits() < kArmyCap) GrantUnit(purchase);
  else ShowCapTip(purchase);
}

}  // namespace Qor
