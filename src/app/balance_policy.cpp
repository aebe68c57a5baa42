/*
 * Defines the scripted players as a table of names, shop-card handlers and purchase limits, and
 * turns one player's rules into purchases. A trip gives BuyingPolicy a callback that asks Choose
 * for the next purchase; Choose stops at the limit, masks the cards this player does not buy and
 * lets BuyingPolicy pick among the rest. The table is built on first use and is constant
 * afterwards.
 */
#include "app/balance_policy.h"

#include <algorithm>

namespace Qor::App {

namespace {
constexpr const char* kWarrior = "BuyWarrior";
constexpr const char* kArcher = "BuyArcher";
constexpr const char* kWarriorUpgrade = "UpgradeWarriors";
constexpr const char* kArcherUpgrade = "UpgradeArchers";
}  // namespace

const std::vector<BalancePolicy>& BalancePolicy::All() {
  static const std::vector<BalancePolicy> policies = {
      {"cheapest", {kWarrior, kArcher, kWarriorUpgrade, kArcherUpgrade}, kUnlimited},
      {"warrior", {kWarrior}, kUnlimited},
      {"archer", {kArcher}, kUnlimited},
      {"warrior-upgrade", {kWarriorUpgrade}, kUnlimited},
      {"archer-upgrade", {kArcherUpgrade}, kUnlimited},
      {"warriors", {kWarrior, kWarriorUpgrade}, kUnlimited},
      {"archers", {kArcher, kArcherUpgrade}, kUnlimited},
      {"one-per-visit", {kWarrior, kArcher, kWarriorUpgrade, kArcherUpgrade}, 1},
      {"never", {}, 0},
  };
  return policies;
}

std::optional<BalancePolicy> BalancePolicy::Find(std::string_view name) {
  for (const BalancePolicy& policy : All())
    if (policy.name_ == name) return policy;
  return std::nullopt;
}

std::string BalancePolicy::Names() {
  std::string names;
  for (const BalancePolicy& policy : All()) names += (names.empty() ? "" : ", ") + policy.name_;
  return names;
}

bool BalancePolicy::Buys(std::string_view handler) const {
  return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

std::optional<BuyingPolicy::Choice> BalancePolicy::Choose(const BuyingPolicy::ShopView& view,
                                                          const BuyingPolicy::Trip& soFar) const {
  // Coin purchases and videos draw on the same limit, so with a limit of 1 a single video ends the
  // buying. A limit of 0 stops before the first purchase.
  if (perVisit_ != kUnlimited && soFar.coinPurchases + soFar.videosWatched >= perVisit_) return std::nullopt;
  // Cards of other policies are, for this one, as good as disabled.
  BuyingPolicy::ShopView own = view;
  // The mask goes on a copy because the caller's view is const; a card that was already
  // unpressable stays so.
  for (BuyingPolicy::Offer& offer : own.offers) offer.pressable = offer.pressable && Buys(offer.handler);
  return BuyingPolicy::Choose(own, soFar.videosWatched);
}

std::optional<int32_t> BalancePolicy::NextPrice(const BuyingPolicy::ShopView& view) const {
  std::optional<int32_t> cheapest;
  for (const BuyingPolicy::Offer& offer : view.offers) {
    // With no handlers the filter is off, so `never` still gets the cheapest price in the shop.
    if (!handlers_.empty() && !Buys(offer.handler)) continue;
    if (offer.unit && view.armySize >= view.armyCap) continue;
    if (!cheapest || offer.price < *cheapest) cheapest = offer.price;
  }
  return cheapest;
}

BuyingPolicy::Trip BalancePolicy::GoShopping(Game& game) const {
  return BuyingPolicy::GoShopping(game, [this](const BuyingPolicy::ShopView& view, const BuyingPolicy::Trip& soFar) {
    return Choose(view, soFar);
  });
}

}  // namespace Qor::App
