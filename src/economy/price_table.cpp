#include "economy/price_table.h"

#include <limits>

namespace Qor {

namespace {

// base^exponent by squaring: multiplications and one division only, which every CPU rounds alike
// (the C library's pow may differ in the last bit between CPUs). For the growth factors in use
// it truncates to the same prices as a correctly rounded pow.
double IntegerPower(double base, int32_t exponent) {
  uint32_t n = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
  double result = 1.0;
  for (double square = base; n != 0; n >>= 1, square *= square)
    if (n & 1u) result *= square;
  return exponent < 0 ? 1.0 / result : result;
}

}  // namespace

int32_t PriceTable::Price(const PriceRow& row, int32_t level) {
  const double power = IntegerPower(static_cast<double>(row.growth), level);
  const double price = power * static_cast<double>(row.basePrice);
  if (!(price < 2147483648.0)) return std::numeric_limits<int32_t>::max();  // NaN lands here too
  if (price <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(price);
}

}  // namespace Qor
