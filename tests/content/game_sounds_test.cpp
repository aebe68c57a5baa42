// The game's synthesized effects must be audible, clean (no clipping, no click at either end),
// short, told apart from each other, and shaped as their names promise; the engine's resampling
// keeps them recognisable at any pitch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/game_sounds.h"
#include "platform/sound_bank.h"

namespace Qor::Content {
namespace {

using qor::engine::ResampleForPitch;
using qor::engine::SoundBank;
using qor::engine::SynthesizeSound;

int Sound(std::string_view name) { return FindSound(name).value_or(-1); }

int Peak(std::span<const int16_t> samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

double Rms(std::span<const int16_t> samples) {
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// Sign changes per second over [from, to) seconds: twice the frequency of a plain tone.
double CrossingsPerSecond(std::span<const int16_t> samples, int rate, double from, double to) {
  const auto first = static_cast<size_t>(from * rate);
  const auto last = std::min(samples.size(), static_cast<size_t>(to * rate));
  int crossings = 0;
  for (size_t i = first + 1; i < last; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  return crossings / (static_cast<double>(last - first) / rate);
}

// Correlation of the overlapping start of two sounds: 1 for the same waveform.
double Similarity(std::span<const int16_t> a, std::span<const int16_t> b) {
  const size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

class SoundBankTest : public ::testing::Test {
 protected:
  const SoundBank bank_{SoundRecipes()};
};

TEST_F(SoundBankTest, EverySoundIsShortAudibleAndClean) {
  ASSERT_EQ(bank_.Count(), static_cast<int>(kSoundNames.size())) << "a recipe for every name";
  for (int id = 0; id < bank_.Count(); ++id) {
    SCOPED_TRACE(std::string(kSoundNames[id]));
    const std::vector<int16_t>& samples = bank_.Samples(id);
    const double seconds = static_cast<double>(samples.size()) / bank_.SampleRate();
    EXPECT_GT(seconds, 0.02);
    EXPECT_LT(seconds, 2.0);
    EXPECT_GT(Peak(samples), 8000) << "too quiet to hear over a battle";
    EXPECT_LT(Peak(samples), 32000) << "no headroom: mixing two sounds would clip";
    EXPECT_GT(Rms(samples), 600.0) << "mostly silence";
    // A sound that starts or stops on a jump clicks in the speaker.
    EXPECT_LT(std::abs(samples.front()), 300);
    EXPECT_LT(std::abs(samples.back()), 600);
  }
}

TEST_F(SoundBankTest, SoundsDifferFromEachOther) {
  for (int a = 0; a < bank_.Count(); ++a) {
    for (int b = 0; b < bank_.Count(); ++b) {
      if (a >= b) continue;
      SCOPED_TRACE(std::string(kSoundNames[a]) + " vs " + std::string(kSoundNames[b]));
      EXPECT_LT(std::abs(Similarity(bank_.Samples(a), bank_.Samples(b))), 0.5);
    }
  }
}

TEST_F(SoundBankTest, VictoryRisesAndDefeatFalls) {
  const int rate = bank_.SampleRate();
  const auto& victory = bank_.Samples(Sound("victory"));
  const double victoryEnd = static_cast<double>(victory.size()) / rate;
  EXPECT_GT(CrossingsPerSecond(victory, rate, victoryEnd - 0.3, victoryEnd - 0.1),
            1.6 * CrossingsPerSecond(victory, rate, 0.0, 0.08));

  const auto& defeat = bank_.Samples(Sound("defeat"));
  const double defeatEnd = static_cast<double>(defeat.size()) / rate;
  EXPECT_LT(CrossingsPerSecond(defeat, rate, defeatEnd - 0.5, defeatEnd - 0.2),
            0.6 * CrossingsPerSecond(defeat, rate, 0.0, 0.15));
}

TEST(SynthesizeSoundTest, LengthInSecondsDoesNotDependOnTheRate) {
  const auto recipes = SoundRecipes();
  for (size_t id = 0; id < recipes.size(); ++id) {
    const auto low = SynthesizeSound(recipes[id], 22050);
    const auto high = SynthesizeSound(recipes[id], 44100);
    EXPECT_NEAR(static_cast<double>(high.size()) / low.size(), 2.0, 0.01) << kSoundNames[id];
  }
}

TEST(SoundNameTest, NamesFindTheirSounds) {
  for (size_t id = 0; id < kSoundNames.size(); ++id) EXPECT_EQ(FindSound(kSoundNames[id]), static_cast<int>(id));
  EXPECT_EQ(FindSound("trumpet"), std::nullopt);
}

TEST(ResampleForPitchTest, PitchScalesLengthAndFrequency) {
  const SoundBank bank(SoundRecipes());
  const auto& coin = bank.Samples(Sound("coin"));
  const int rate = bank.SampleRate();
  struct Case {
    float pitch;
    double lengthFactor;  // expected output length / input length
  };
  const Case cases[] = {
      {1.0f, 1.0}, {2.0f, 0.5}, {0.5f, 2.0}, {1.25f, 0.8},
      {0.0f, 4.0}, {-3.0f, 4.0}, {100.0f, 0.25}, {NAN, 1.0},  // clamped, or taken as 1
  };
  const double sourceRate = CrossingsPerSecond(coin, rate, 0.1, 0.3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    const auto out = ResampleForPitch(coin, c.pitch);
    EXPECT_NEAR(static_cast<double>(out.size()) / coin.size(), c.lengthFactor, 0.001);
    EXPECT_LT(Peak(out), 32767);
    // The same stretch of the sound, found where the new speed has moved it.
    const double scaled = CrossingsPerSecond(out, rate, 0.1 * c.lengthFactor, 0.3 * c.lengthFactor);
    EXPECT_NEAR(scaled / sourceRate, 1.0 / c.lengthFactor, 0.08 / c.lengthFactor);
  }
  EXPECT_TRUE(ResampleForPitch({}, 2.0f).empty());
}

}  // namespace
}  // namespace Qor::Content
