#pragma once
// How well a level was won, in stars: three when at least two thirds of the army that began the
// final stage still stand at the victory, two when at least a third does, else one.

#include <cstdint>

namespace Qor {

inline constexpr int32_t kMostStars = 3;

constexpr int32_t VictoryStars(int32_t standing, int32_t started) {
  if (standing <= 0 || started <= 0) return 1;
  // standing / started >= 2/3 as 3 * standing >= 2 * started: whole numbers, so an exact third
  // is never lost to rounding.
  const int64_t thirds = 3 * int64_t{standing};
  if (thirds >= 2 * int64_t{started}) return 3;
  if (thirds >= int64_t{started}) return 2;
  return 1;
}

}  // namespace Qor
