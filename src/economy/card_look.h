#pragma once
// How a shop card reads at a glance. Only the look changes: the card's button stays pressable in
// every case, and a press still answers with the tip or the video.

#include <cstdint>

#include "platform/math.h"

namespace Qor {

enum class CardLook {
  Affordable,    // the coins cover the price: the price pulses to invite a tap
  Unaffordable,  // the coins fall short and no video stands in: the price is greyed, still
  Video,         // a rewarded video stands in for the price: its icon shows instead
};

constexpr CardLook CardLookFor(int32_t price, int32_t balance, bool offersVideo) {
  if (offersVideo) return CardLook::Video;
  return balance >= price ? CardLook::Affordable : CardLook::Unaffordable;
}

// The price pill's colours for one look.
struct PriceColours {
  qor::engine::Color back{1, 1, 1, 1};
  qor::engine::Color text{1, 1, 1, 1};
};

}  // namespace Qor
