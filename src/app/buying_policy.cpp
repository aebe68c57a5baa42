/*
 * Shops by looking, choosing and pressing in a loop. GoShopping takes a new Look before each step,
 * because a purchase can change the balance, the prices and what can be pressed, and a Choice is
 * only an index into that one view. After the press it checks that a video came up or that the
 * balance fell, and ends the trip if neither happened.
 */
#include "app/buying_policy.h"

#include "app/game.h"
#include "content/purchases.h"
#include "core/saturating.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "level/player_army.h"
#include "platform/in_process_ad_network.h"
#include "platform/ui.h"
#include "startup/ad_manager.h"

namespace Qor::App {

namespace engine = qor::engine;

namespace {
// A rewarded outcome reaches the shop 0.5 s after the video closes; this leaves room for it.
constexpr double kRewardDeliverySeconds = 2.0;
}  // namespace

std::optional<BuyingPolicy::ShopView> BuyingPolicy::Look(Game& game) {
  const Shop* shop = SceneServices::Find<Shop>();
  const Wallet* wallet = SceneServices::Find<Wallet>();
  const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
  if (!shop || !wallet || !army) return std::nullopt;
  ShopView view;
  view.balance = wallet->Balance();
  view.armySize = army->FieldedUnits();
  view.armyCap = kArmyCap;
  view.rewardedReady = game.AdNetwork().ReadyNow(engine::AdFormat::Rewarded) && !game.AdNetwork().GetStats().showing;
  for (size_t i = 0; i < Content::kPurchases.size(); ++i) {
    // The index i links the purchase, the shop's price, its card and the offer, so view.offers
    // must keep the order of kPurchases.
    const Purchase& purchase = Content::kPurchases[i];
    Offer& offer = view.offers.emplace_back();
    offer.handler = purchase.handler;
    offer.price = shop->PriceOf(static_cast<int>(i));
    offer.unit = purchase.grant == Grant::Unit;
    // With fewer cards than purchases the offer has no icon and counts as a coin offer.
    const engine::GameObject* icon = i < shop->cards.size() ? shop->cards[i].adIcon.Get() : nullptr;
    offer.video = icon && icon->ActiveSelf();
  }
  std::vector<std::string_view> handlers;
  for (const Offer& offer : view.offers) handlers.emplace_back(offer.handler);
  const std::vector<engine::PressOutcome> outcomes = engine::UiPresses::CheckEach(game.GetScene(), handlers);
  for (size_t i = 0; i < view.offers.size(); ++i) view.offers[i].pressable = outcomes[i] == engine::PressOutcome::Pressed;
  return view;
}

std::optional<BuyingPolicy::Choice> BuyingPolicy::Choose(const ShopView& view, int videosWatched) {
  // The strict comparison keeps the earlier card on a tie: prices 30, 20, 20 give index 1.
  auto cheapest = [&view](auto&& eligible) -> std::optional<int> {
    std::optional<int> best;
    for (int i = 0; i < static_cast<int>(view.offers.size()); ++i) {
      const Offer& offer = view.offers[i];
      if (!offer.pressable || (offer.unit && view.armySize >= view.armyCap) || !eligible(offer)) continue;
      if (!best || offer.price < view.offers[*best].price) best = i;
    }
    return best;
  };
  // Coins go first, so a video is considered only once no coin offer is affordable. With a balance
  // of 50, cards at 60 and 40 give the one at 40.
  if (auto coins = cheapest([&](const Offer& o) { return !o.video && o.price <= view.balance; }))
    return Choice{*coins, false};
  if (videosWatched < kVideosPerTrip && view.rewardedReady)
    if (auto video = cheapest([](const Offer& o) { return o.video; })) return Choice{*video, true};
  return std::nullopt;
}

BuyingPolicy::Trip BuyingPolicy::GoShopping(Game& game, const Chooser& choose) {
  Trip trip;
  for (int step = 0; step < kMaxPurchasesPerTrip; ++step) {
    const std::optional<ShopView> view = Look(game);
    if (!view) break;
    // A chooser's index is used as it is, so it must lie within view->offers.
    const std::optional<Choice> choice = choose ? choose(*view, trip) : Choose(*view, trip.videosWatched);
    if (!choice) break;
    if (game.Press(view->offers[choice->index].handler) != engine::PressOutcome::Pressed) break;
    if (choice->video) {
      engine::InProcessAdNetwork& network = game.AdNetwork();
      if (network.GetStats().showing != engine::AdFormat::Rewarded) break;  // no video came up after all
      network.Complete();
      // The reward arrives in game time, so the game has to advance before the next Look can count
      // it.
      game.AdvanceUntil([] { return !AdManager::Instance().RewardPending(); }, kRewardDeliverySeconds);
      ++trip.videosWatched;
      continue;
    }
    const Wallet* wallet = SceneServices::Find<Wallet>();
    // Measured from the wallet, not taken from the offer's price: 100 before and 70 after counts
    // as 30.
    const int32_t spent = wallet ? SaturatingSub(view->balance, wallet->Balance()) : 0;
    if (spent <= 0) break;  // the shop refused after all: stop rather than press again
    ++trip.coinPurchases;
    trip.coinsSpent = SaturatingAdd(trip.coinsSpent, spent);
  }
  return trip;
}

}  // namespace Qor::App
