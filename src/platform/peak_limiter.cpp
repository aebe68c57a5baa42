#include "platform/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace qor::engine {

PeakLimiter::PeakLimiter(int lookAhead, float ceiling, double releaseSeconds, int sampleRate)
    : lookAhead_(std::max(1, lookAhead)),
      ceiling_(std::clamp(ceiling, 0.0f, 1.0f)),
      release_(1.0 - std::exp(-1.0 / std::max(1.0, releaseSeconds * sampleRate))),
      delayed_(static_cast<size_t>(lookAhead_), 0.0f),
      minGain_(static_cast<size_t>(lookAhead_)),
      minStep_(static_cast<size_t>(lookAhead_)),
      held_(static_cast<size_t>(lookAhead_), 1.0),
      heldSum_(lookAhead_) {}

float PeakLimiter::Process(float x) {
  const auto n = static_cast<size_t>(lookAhead_);
  const float level = std::abs(x);
  const float needed = level > ceiling_ ? ceiling_ / level : 1.0f;

  // The minimum over the last N needed gains: drop what the new one undercuts, then what left
  // the window.
  while (minCount_ > 0) {
    const size_t back = (static_cast<size_t>(minFront_) + static_cast<size_t>(minCount_) - 1) % n;
    if (minGain_[back] < needed) break;
    --minCount_;
  }
  const size_t slot = (static_cast<size_t>(minFront_) + static_cast<size_t>(minCount_)) % n;
  minGain_[slot] = needed;
  minStep_[slot] = step_;
  ++minCount_;
  if (minStep_[static_cast<size_t>(minFront_)] <= step_ - lookAhead_) {
    minFront_ = static_cast<int>((static_cast<size_t>(minFront_) + 1) % n);
    --minCount_;
  }
  const double windowMin = minGain_[static_cast<size_t>(minFront_)];

  const double held = std::min(windowMin, lastHeld_ + (1.0 - lastHeld_) * release_);
  lastHeld_ = held;
  const size_t ring = static_cast<size_t>(step_ % lookAhead_);
  heldSum_ += held - held_[ring];
  held_[ring] = held;
  gain_ = std::min(1.0, heldSum_ / lookAhead_);

  // The slot about to be written holds the input of N - 1 steps ago once this one is in.
  delayed_[ring] = x;
  const float out = delayed_[static_cast<size_t>((step_ + 1) % lookAhead_)] * static_cast<float>(gain_);
  ++step_;
  // Rounding in the running sum must not let a sample through a hair above the ceiling.
  return std::clamp(out, -ceiling_, ceiling_);
}

}  // namespace qor::engine
