#pragma once
// 32-bit arithmetic that stops at the limits instead of wrapping: coin sums, health and stored
// counts must never overflow into nonsense. A save can hold any 32-bit value, so every sum, step
// and shown number built from a stored value goes through these.

#include <cstdint>
#include <limits>

namespace Qor {

inline int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
inline int32_t SaturatingAdd(int32_t a, int32_t b) { return Saturate(static_cast<int64_t>(a) + b); }
inline int32_t SaturatingSub(int32_t a, int32_t b) { return Saturate(static_cast<int64_t>(a) - b); }
inline int32_t SaturatingMul(int32_t a, int32_t b) { return Saturate(static_cast<int64_t>(a) * b); }

// The number a player reads for a count that starts at 0: no levels won is "Level 1", no
// upgrade bought is "level 1". The largest count reads as itself rather than wrapping.
inline int32_t OneBased(int32_t zeroBased) { return SaturatingAdd(zeroBased, 1); }

}  // namespace Qor
