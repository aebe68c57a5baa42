#pragma once
// The one process-wide random generator, seedable so that a run can be replayed. The ranges are
// computed by our own arithmetic, not the standard distributions, so a seed gives the same run
// with every standard library.

#include <cstdint>

namespace qor::engine {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform integer in [min, maxExclusive); min when the range is empty.
  static int Range(int min, int maxExclusive);
  // Uniform float in [min, max], both bounds included.
  static float Range(float min, float max);
  static uint64_t NextBits();

 private:
  static uint64_t& State();
};

}  // namespace qor::engine
