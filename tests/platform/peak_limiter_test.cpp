// The limiter alone, on signals built to break it: sudden full-scale spikes on silence, loud
// noise, and a quiet signal that must come through unchanged.

#include "platform/peak_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace qor::engine {
namespace {

constexpr int kLimiterRate = 22050;
constexpr int kLookAhead = 64;
constexpr float kCeiling = 0.87f;

struct Limited {
  std::vector<float> out;
  std::vector<float> gains;
};

Limited Limit(const std::vector<float>& in) {
  PeakLimiter limiter(kLookAhead, kCeiling, 0.08, kLimiterRate);
  Limited run;
  for (float x : in) {
    run.out.push_back(limiter.Process(x));
    run.gains.push_back(limiter.Gain());
  }
  return run;
}

// Deterministic noise in [-1, 1].
float Noise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

TEST(PeakLimiterTest, NoSampleLeavesAboveTheCeilingAndTheGainGlides) {
  struct Case {
    const char* name;
    std::vector<float> signal;
  };
  std::vector<Case> cases;
  {
    std::vector<float> spikes(4000, 0.0f);
    for (size_t i = 300; i < spikes.size(); i += 517) spikes[i] = i % 2 ? 4.0f : -3.0f;
    cases.push_back({"lone spikes on silence", spikes});
  }
  {
    std::vector<float> noise(20000);
    uint32_t state = 7;
    for (float& x : noise) x = 2.5f * Noise(state);
    cases.push_back({"loud noise", noise});
  }
  {
    std::vector<float> burst(8000, 0.0f);
    for (size_t i = 1000; i < 3000; ++i) burst[i] = 6.0f * std::sin(0.05f * static_cast<float>(i));
    cases.push_back({"a burst far over full scale", burst});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Limited run = Limit(c.signal);
    float loudest = 0, biggestStep = 0;
    for (size_t i = 0; i < run.out.size(); ++i) {
      loudest = std::max(loudest, std::abs(run.out[i]));
      if (i > 0) biggestStep = std::max(biggestStep, std::abs(run.gains[i] - run.gains[i - 1]));
      // The sample that comes out is the one that went in the look-ahead earlier, scaled.
      const size_t from = i + 1 >= kLookAhead ? i + 1 - kLookAhead : SIZE_MAX;
      const float went = from == SIZE_MAX ? 0.0f : c.signal[from];
      ASSERT_NEAR(run.out[i], std::clamp(went * run.gains[i], -kCeiling, kCeiling), 1e-6f) << i;
    }
    EXPECT_LE(loudest, kCeiling);
    EXPECT_GT(loudest, kCeiling * 0.95f) << "the peaks are brought to the ceiling, not far below";
    // The gain moves by at most 1/N a sample on its way down: a glide over the look-ahead.
    EXPECT_LE(biggestStep, 1.0f / kLookAhead + 1e-5f);
  }
}

TEST(PeakLimiterTest, AQuietSignalPassesUntouchedAndTheGainRecoversAfterAPeak) {
  std::vector<float> in(kLimiterRate, 0.0f);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * std::sin(0.1f * static_cast<float>(i));
  in[1000] = 3.0f;
  const Limited run = Limit(in);
  EXPECT_FLOAT_EQ(run.gains[900], 1.0f) << "nothing to limit yet";
  EXPECT_FLOAT_EQ(run.out[900], in[900 - kLookAhead + 1]);
  EXPECT_LT(run.gains[1000 + kLookAhead - 1], kCeiling / 3.0f + 1e-4f) << "down in time for the peak";
  EXPECT_GT(run.gains[1000 + kLimiterRate / 3], 0.97f) << "back up a third of a second later";
}

}  // namespace
}  // namespace qor::engine
