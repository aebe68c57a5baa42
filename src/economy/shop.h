#pragma once
// The shop between battles: one card per purchase of the purchase table (more units of a kind,
// or an upgrade level for a kind), paid in coins or, once monetisation is on, by rewarded videos.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "economy/card_look.h"
#include "economy/purchase.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/pulse.h"
#include "platform/ref.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor {

class Wallet;

class Shop : public qor::engine::Component {
 public:
  static constexpr const char* kNotEnoughCoinsTip = "No coins!";
  static constexpr float kTipSeconds = 1.0f;

  // What a card shows besides its button: the price, the level and the video mark, and the
  // price's pill, coloured and pulsing by the card's look.
  struct Card {
    qor::engine::Ref<qor::engine::Label> price;
    qor::engine::Ref<qor::engine::Label> level;
    qor::engine::Ref<qor::engine::GameObject> adIcon;
    qor::engine::Ref<qor::engine::Image> priceBack;
    qor::engine::Ref<qor::engine::Pulse> pulse;
  };

  std::span<const Purchase> purchases;  // the purchase table
  std::vector<Card> cards;              // one per purchase, in its order
  qor::engine::Ref<qor::engine::SoundSource> purchaseSound;
  qor::engine::Ref<qor::engine::SoundSource> clickSound;  // every press of a card
  qor::engine::Ref<qor::engine::Label> tipLabel;
  PriceColours affordableColours;    // also the colours while a video stands in
  PriceColours unaffordableColours;

  // The handler of every card's button.
  void Buy(int purchase);

  // The upgrade level units of the kind are created with: the level of the kind's upgrade.
  int32_t UpgradeLevel(int kind) const;
  int32_t PriceOf(int purchase) const;
  const std::vector<int32_t>& PurchaseLevels() const { return purchaseLevels_; }
  // How the purchase's card reads now, from its price, the balance and its video mark.
  CardLook LookOf(int purchase) const;
  // The cheapest purchase that `coins` would buy at today's prices (a unit while the army has
  // room, an upgrade while upgrades are sold for coins), or -1 when there is none.
  int CheapestAffordable(int32_t coins) const;

  void RefreshLabels();
  void RefreshUnitAdIcons(int32_t balance);
  void RefreshAdIcons();
  void RefreshLooks();
  void ShowTip(const std::string& text);
  void ShowTipLine();
  void HideTipLine();

  // The outcome of a rewarded video started by the purchase's card.
  void OnRewarded(int purchase, bool earned);

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnDestroyed() override;

 private:
  void BuyUnit(int purchase);
  void Upgrade(int purchase);
  void GrantUnit(int purchase);
  void GrantUpgrade(int purchase);
  void ShowCapTip(int purchase);
  void WatchForReward(int purchase);
  bool VideoAllowedByTutorial() const;
  int32_t Balance() const;
  void SaveLevels();
  void PlayClick() const;

  std::vector<int32_t> purchaseLevels_;  // by purchase
  qor::engine::Ref<Wallet> wallet_;
  qor::engine::Subscription balanceListener_;
  qor::engine::Subscription adsEnabledListener_;
};

}  // namespace Qor
