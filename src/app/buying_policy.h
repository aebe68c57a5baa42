#pragma once
// How the autoplayer spends between battles. Of the shop's purchases it buys the cheapest
// one it can pay in coins (units only while the army is below its cap), again and again until
// nothing is affordable; ties go to the card further left. Then, when monetisation is on and a
// card offers a rewarded video (its ad icon is shown and a video is ready), it watches one video
// per trip to the end, on the cheapest such card. Cards the tutorial has disabled are skipped.
// The policy only presses buttons, as a player would.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Qor {
class Game;
}

namespace Qor::App {

class BuyingPolicy {
 public:
  static constexpr int kVideosPerTrip = 1;
  static constexpr int kMaxPurchasesPerTrip = 500;  // a guard; coins run out long before

  // One shop card as a player sees it.
  struct Offer {
    const char* handler = "";
    int32_t price = 0;       // coins
    bool unit = false;       // grants a unit: counts against the army cap
    bool pressable = false;  // shown, interactable and not covered
    bool video = false;      // the ad icon is shown: a press starts a rewarded video
  };
  struct ShopView {
    std::vector<Offer> offers;  // one per card, left to right
    int32_t balance = 0;
    int32_t armySize = 0;       // units placed since the army was last re-created
    int32_t armyCap = 0;
    bool rewardedReady = false;  // a rewarded video can be shown now
  };
  struct Choice {
    int index = 0;
    bool video = false;
  };
  struct Trip {
    int coinPurchases = 0;
    int videosWatched = 0;
    int32_t coinsSpent = 0;
  };

  // The shop of the running game, or nothing when the scene has none.
  static std::optional<ShopView> Look(Game& game);
  // The next purchase, or nothing: the trip is over.
  static std::optional<Choice> Choose(const ShopView& view, int videosWatched);
  // Another rule for what to buy next, given the trip so far (the balance report's policies).
  using Chooser = std::function<std::optional<Choice>(const ShopView& view, const Trip& soFar)>;

  // One trip between battles: chooses (by Choose unless given a chooser), presses and watches
  // videos until the choice says stop.
  static Trip GoShopping(Game& game, const Chooser& choose = {});
};

}  // namespace Qor::App
