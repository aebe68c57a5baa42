#pragma once
// Measures on 16-bit PCM: peaks, levels and where sounds begin, for tests of what a mix holds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace qor::test {

inline int Peak(std::span<const int16_t> samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// Full scale is 0 dBFS; silence is -infinity.
inline double Dbfs(double level) { return 20.0 * std::log10(level / 32768.0); }

// The loudest sample in [first, last).
inline int PeakIn(std::span<const int16_t> samples, size_t first, size_t last) {
  last = std::min(last, samples.size());
  return first >= last ? 0 : Peak(samples.subspan(first, last - first));
}

// Where each sound begins: a sample reaching `threshold` after at least `quietGap` samples below it
// (the start of the samples counts as quiet).
inline std::vector<size_t> Onsets(std::span<const int16_t> samples, int threshold, size_t quietGap) {
  std::vector<size_t> onsets;
  size_t quiet = quietGap;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(static_cast<int>(samples[i])) >= threshold) {
      if (quiet >= quietGap) onsets.push_back(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

}  // namespace qor::test
