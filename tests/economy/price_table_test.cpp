#include "economy/price_table.h"

#include "content/purchases.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using Qor::PriceRow;
using Qor::PriceTable;

TEST(PriceTable, ConstantsAndEveryPurchaseOnTheSameRow) {
  EXPECT_EQ(PriceTable::kStartingMoney, 5);
  EXPECT_EQ(PriceTable::kSpareAmount, 0);
  for (const Qor::Purchase& purchase : Qor::Content::kPurchases) {
    SCOPED_TRACE(purchase.handler);
    const PriceRow& row = purchase.price;
    EXPECT_EQ(row.basePrice, 10);
    // The single-precision float nearest 1.4 lies just below it.
    EXPECT_EQ(static_cast<double>(row.growth), 1.39999997615814208984375);
    EXPECT_EQ(row.spareFactor, 1.0f);
  }
}

TEST(PriceTable, PricesByLevelForEveryRow) {
  const int expected[] = {10, 13, 19, 27, 38, 53, 75, 105, 147, 206, 289};
  for (const Qor::Purchase& purchase : Qor::Content::kPurchases)
    for (int level = 0; level <= 10; ++level) EXPECT_EQ(PriceTable::Price(purchase.price, level), expected[level]) << "level " << level;
}

TEST(PriceTable, EveryPriceBelowTheLimitIsTheTruncatedPowerOfTheGrowth) {
  // The price is worked out without the C library's pow, which differs between CPUs in the last
  // bit; the prices must still be those of the exact power, here the library's on this machine.
  const PriceRow& row = Qor::Content::kStandardPrice;
  for (int level = -20; level <= 57; ++level) {
    const double exact = std::pow(static_cast<double>(row.growth), level) * row.basePrice;
    EXPECT_EQ(PriceTable::Price(row, level), static_cast<int32_t>(exact)) << "level " << level;
  }
}

TEST(PriceTable, LastPriceBelowTheLimitIsLevel57ThenItStaysAtTheLimit) {
  const PriceRow& row = Qor::Content::kStandardPrice;
  EXPECT_LT(PriceTable::Price(row, 57), INT_MAX);
  EXPECT_GT(PriceTable::Price(row, 57), PriceTable::Price(row, 56));
  for (int level : {58, 59, 100, 1000, INT_MAX}) EXPECT_EQ(PriceTable::Price(row, level), INT_MAX) << "level " << level;
}

TEST(PriceTable, NegativeLevelStillGivesASoundPrice) {
  // Never stored by the game; 10 / 1.4 truncated.
  EXPECT_EQ(PriceTable::Price(Qor::Content::kStandardPrice, -1), 7);
}

}  // namespace
