#include "economy/price_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using Qor::PriceRow;
using Qor::PriceTable;

TEST(PriceTable, ConstantsAndFourEqualRows) {
  EXPECT_EQ(PriceTable::StartingMoney, 5);
  EXPECT_EQ(PriceTable::SpareAmount, 0);
  ASSERT_EQ(PriceTable::PriceRows.size(), 4u);
  for (const PriceRow& row : PriceTable::PriceRows) {
    EXPECT_EQ(row.BasePrice, 10);
    // The single-precision float nearest 1.4 lies just below it.
    EXPECT_EQ(static_cast<double>(row.Growth), 1.39999997615814208984375);
    EXPECT_EQ(row.SpareFactor, 1.0f);
  }
}

TEST(PriceTable, PricesByLevelForEveryRow) {
  const int expected[] = {10, 13, 19, 27, 38, 53, 75, 105, 147, 206, 289};
  for (const PriceRow& row : PriceTable::PriceRows)
    for (int level = 0; level <= 10; ++level) EXPECT_EQ(PriceTable::Price(row, level), expected[level]) << "level " << level;
}

TEST(PriceTable, EveryPriceBelowTheLimitIsTheTruncatedPowerOfTheGrowth) {
  // The price is worked out without the C library's pow, which differs between CPUs in the last
  // bit; the prices must still be those of the exact power, here the library's on this machine.
  const PriceRow& row = PriceTable::PriceRows[0];
  for (int level = -20; level <= 57; ++level) {
    const double exact = std::pow(static_cast<double>(row.Growth), level) * row.BasePrice;
    EXPECT_EQ(PriceTable::Price(row, level), static_cast<int32_t>(exact)) << "level " << level;
  }
}

TEST(PriceTable, LastPriceBelowTheLimitIsLevel57ThenItStaysAtTheLimit) {
  const PriceRow& row = PriceTable::PriceRows[0];
  EXPECT_LT(PriceTable::Price(row, 57), INT_MAX);
  EXPECT_GT(PriceTable::Price(row, 57), PriceTable::Price(row, 56));
  for (int level : {58, 59, 100, 1000, INT_MAX}) EXPECT_EQ(PriceTable::Price(row, level), INT_MAX) << "level " << level;
}

TEST(PriceTable, NegativeLevelStillGivesASoundPrice) {
  // Never stored by the game; 10 / 1.4 truncated.
  EXPECT_EQ(PriceTable::Price(PriceTable::PriceRows[0], -1), 7);
}

}  // namespace
