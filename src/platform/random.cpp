#include "platform/random.h"

namespace qor::engine {

uint64_t& Random::State() {
  static uint64_t state = 0x9E3779B97F4A7C15ull;
  return state;
}

void Random::Seed(uint64_t seed) { State() = seed ^ 0x9E3779B97F4A7C15ull; }

// splitmix64: small, fast and well distributed.
uint64_t Random::NextBits() {
  uint64_t z = (State() += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection keeps the pick uniform for spans that do not divide 2^64.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t bits;
  do bits = NextBits();
  while (bits >= limit);
  return static_cast<int>(min + static_cast<int64_t>(bits % span));
}

float Random::Range(float min, float max) {
  // 24 bits divided by 2^24 - 1 reaches both 0 and 1 exactly.
  const float unit = static_cast<float>(NextBits() >> 40) / 16777215.0f;
  return min + (max - min) * unit;
}

}  // namespace qor::engine
