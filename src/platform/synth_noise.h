#pragma once
// Small deterministic white noise for the synthesizers, so every start-up makes the same sounds
// and music. Each synthesizer keeps its own seed, so the two do not share a sequence.

#include <cstdint>

namespace qor::engine {

class SynthNoise {
 public:
  explicit SynthNoise(uint32_t seed) : state_(seed) {}

  // -1 to 1.
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

}  // namespace qor::engine
