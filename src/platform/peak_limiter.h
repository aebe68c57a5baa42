#pragma once
// A look-ahead peak limiter: no sample leaves above the ceiling, and the gain that keeps it there
// glides down over the look-ahead before a peak and back up slowly after it, so a loud pile of
// voices is turned down rather than clipped, and a quiet mix passes untouched.
//
// How it holds the ceiling: each sample's needed gain (ceiling / |x|, at most 1) is held at its
// minimum over a window of N samples, then averaged over the next N; the signal is delayed by
// N - 1 samples. Every value in the average then comes from a window that holds the delayed
// sample, so the average is at most that sample's needed gain. The recovery after a peak is taken
// before the average and can only lower the gain, so it keeps the bound.

#include <cstdint>
#include <vector>

namespace qor::engine {

class PeakLimiter {
 public:
  // lookAhead: N samples (>= 1); ceiling: linear, 0..1; releaseSeconds: time constant of the
  // gain's way back to 1.
  PeakLimiter(int lookAhead, float ceiling, double releaseSeconds, int sampleRate);

  // Takes one sample and gives back the sample of Delay() steps ago, limited.
  float Process(float x);
  int Delay() const { return lookAhead_ - 1; }
  float Ceiling() const { return ceiling_; }
  // The gain applied to the last sample given back: 1 while nothing is limited.
  float Gain() const { return static_cast<float>(gain_); }

 private:
  int lookAhead_;
  float ceiling_;
  double release_;  // share of the way back to 1 per sample
  int64_t step_ = 0;
  std::vector<float> delayed_;  // ring of the last N inputs
  // The window's minimum as a ring of (needed gain, step) with rising gains from the front.
  std::vector<float> minGain_;
  std::vector<int64_t> minStep_;
  int minFront_ = 0, minCount_ = 0;
  std::vector<double> held_;  // ring of the last N held gains, after the recovery
  double heldSum_;
  double lastHeld_ = 1;
  double gain_ = 1;
};

}  // namespace qor::engine
