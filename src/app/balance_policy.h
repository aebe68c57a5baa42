#pragma once
// The scripted players of the balance report. Each buys only from the shop cards it names (by
// the cards' button handlers), by the autoplayer's rule among them: the cheapest card it can pay
// in coins, again and again, then one rewarded video per trip when a card of its own offers one.
// Some stop after a number of purchases per visit (a visit is each time the menu shows).
// `cheapest` is the autoplayer itself; `never` buys nothing.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/buying_policy.h"

namespace Qor::App {

class BalancePolicy {
 public:
  static constexpr int kUnlimited = -1;

  // Every policy by name, in the report's order.
  static const std::vector<BalancePolicy>& All();
  static std::optional<BalancePolicy> Find(std::string_view name);
  static std::string Names();  // comma separated

  const std::string& Name() const { return name_; }
  const std::vector<std::string>& Handlers() const { return handlers_; }
  bool Buys(std::string_view handler) const;

  // The next purchase of this policy on the shop as it is now, given the trip so far.
  std::optional<BuyingPolicy::Choice> Choose(const BuyingPolicy::ShopView& view, const BuyingPolicy::Trip& soFar) const;
  // The cheapest price among the cards this policy buys (unit cards only while the army has
  // room), shown or not; nothing when none is left (or it buys none: then every card counts).
  std::optional<int32_t> NextPrice(const BuyingPolicy::ShopView& view) const;
  // One trip between battles in the running game.
  BuyingPolicy::Trip GoShopping(Game& game) const;

 private:
  BalancePolicy(std::string name, std::vector<std::string> handlers, int perVisit)
      : name_(std::move(name)), handlers_(std::move(handlers)), perVisit_(perVisit) {}

  std::string name_;
  std::vector<std::string> handlers_;
  int perVisit_ = kUnlimited;  // purchases (by coins or videos) per visit
};

}  // namespace Qor::App
