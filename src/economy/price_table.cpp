#include "economy/price_table.h"

#include <cmath>
#include <limits>

namespace Qor {

int32_t PriceTable::Price(const PriceRow& row, int32_t level) {
  const double power = std::pow(static_cast<double>(row.growth), static_cast<double>(level));
  const double price = power * static_cast<double>(row.basePrice);
  if (!(price < 2147483648.0)) return std::numeric_limits<int32_t>::max();  // NaN lands here too
  if (price <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(price);
}

}  // namespace Qor
