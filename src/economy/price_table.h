#pragma once
// Process-wide prices: the balance of a new player, and how a purchase's price row (in the
// purchase table) prices it. A price grows geometrically with the number of times the purchase
// was made before.

#include <cstdint>

namespace Qor {

struct PriceRow {
  int32_t basePrice = 10;
  float growth = 1.4f;  // the float nearest 1.4, just below it: level 1 costs 13, not 14
  float spareFactor = 1.0f;
};

struct PriceTable {
  static constexpr int32_t kStartingMoney = 5;
  static constexpr int32_t kSpareAmount = 0;

  // basePrice x growth^level in double precision, truncated; clamped to the 32-bit maximum.
  static int32_t Price(const PriceRow& row, int32_t level);
};

}  // namespace Qor
