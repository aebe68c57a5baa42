#pragma once
// Process-wide prices: the balance of a new player and one price row per shop purchase. A price
// grows geometrically with the number of times the purchase was made before.

#include <array>
#include <cstdint>

namespace Qor {

struct PriceRow {
  int32_t BasePrice = 10;
  float Growth = 1.4f;  // the float nearest 1.4, just below it: level 1 costs 13, not 14
  float SpareFactor = 1.0f;
};

struct PriceTable {
  static constexpr int32_t StartingMoney = 5;
  static constexpr int32_t SpareAmount = 0;
  static const std::array<PriceRow, 4> PriceRows;  // warrior, archer, warrior upgrade, archer upgrade

  // BasePrice x Growth^level in double precision, truncated; clamped to the 32-bit maximum.
  static int32_t Price(const PriceRow& row, int32_t level);
};

}  // namespace Qor
