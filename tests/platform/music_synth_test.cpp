// Music made in code: note names, steps held and rested, loops that join without a seam, and the
// game's two tracks.

#include "platform/music_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "content/game_music.h"
#include "platform/pcm_probe.h"

namespace qor::engine {
namespace {

// All the tests render at this rate, so step lengths and durations worked out here match the loops
// they measure.
constexpr int kSynthRate = 22050;

// The largest jump between neighbouring samples, and the one from the last sample to the first.
struct Seam {
  int inside = 0;
  int wrap = 0;
};
// A join clicks when it is steeper than the wave's own steps, so `wrap` is judged against `inside`
// and not against a fixed limit. Samples are promoted to int before subtracting, so even the
// widest jump, 65535, does not overflow. The loop must hold at least one sample, since its front
// and back are read.
Seam Jumps(const std::vector<int16_t>& loop) {
  Seam seam;
  for (size_t i = 1; i < loop.size(); ++i) seam.inside = std::max(seam.inside, std::abs(loop[i] - loop[i - 1]));
  seam.wrap = std::abs(loop.front() - loop.back());
  return seam;
}

// Gives the loudness of one step, counted from 0. The step must lie within the loop, because the
// samples are indexed without a check.
double RmsOfStep(const std::vector<int16_t>& loop, const LoopScore& score, size_t step) {
  const auto n = static_cast<size_t>(StepSamples(score, kSynthRate));
  double sum = 0;
  for (size_t i = step * n; i < (step + 1) * n; ++i) sum += static_cast<double>(loop[i]) * loop[i];
  return std::sqrt(sum / static_cast<double>(n));
}

TEST(MusicSynthTest, NoteNamesGiveTheirFrequencies) {
  struct Case {
    const char* name;
    double hz;  // 0: not a note
  };
  // Pitches are equal tempered from A4: C4 lies nine semitones below it, so 440 * 2^(-9/12) =
  // 261.63.
  const Case cases[] = {{"A4", 440},    {"A3", 220}, {"C4", 261.63}, {"F#3", 185.0}, {"Bb2", 116.54},
                        {"C8", 4186.0}, {"H4", 0},   {"C", 0},       {"C#", 0},      {"C9", 0},
                        {"a4", 0},      {"", 0},     {"C44", 0}};
  for (const Case& c : cases) {
    const std::optional<double> hz = NoteFrequency(c.name);
    if (c.hz == 0) {
      EXPECT_FALSE(hz) << c.name;
    } else {
      ASSERT_TRUE(hz) << c.name;
      EXPECT_NEAR(*hz, c.hz, 0.01) << c.name;
    }
  }
}

TEST(MusicSynthTest, StepsHoldRestAndRepeatOnTheGrid) {
  constexpr Instrument kOrgan{.attack = 0.002, .decay = 10, .sustain = 1, .release = 0.01};
  // The bar sign takes no step, so the first part has 8. A step lasts 60 / 150 / 2 = 0.2 s, far
  // longer than the 0.01 s release, so a rest after a note is nearly silent.
  LoopScore score{.beatsPerMinute = 150, .stepsPerBeat = 2, .parts = {{kOrgan, "A4 - - . | . . . ."}, {kOrgan, "x ."}}};
  score.parts[1].instrument.fixedHz = 880;
  const std::vector<int16_t> loop = RenderLoop(score, kSynthRate);
  ASSERT_EQ(loop.size(), static_cast<size_t>(8 * StepSamples(score, kSynthRate)));
  // The held note sounds through its third step; the short part repeats every second step.
  EXPECT_GT(RmsOfStep(loop, score, 2), 2 * RmsOfStep(loop, score, 3));
  for (size_t step : {4u, 6u}) EXPECT_GT(RmsOfStep(loop, score, step), 3 * RmsOfStep(loop, score, step + 1)) << step;
}

TEST(MusicSynthTest, ANoteRingingAtTheEndRingsOnIntoTheStart) {
  constexpr Instrument kBell{.attack = 0.002, .decay = 0.3, .sustain = 0.2, .release = 0.4};
  // A step lasts 60 / 240 / 2 = 0.125 s and the loop 0.5 s, so the 0.4 s release of the last note
  // outlasts the loop. Step 0 is a rest: what sounds there is that tail.
  const LoopScore score{.beatsPerMinute = 240, .stepsPerBeat = 2, .parts = {{kBell, ". . . C5"}}};
  const std::vector<int16_t> loop = RenderLoop(score, kSynthRate);
  EXPECT_GT(RmsOfStep(loop, score, 0), 500.0) << "the last step's release";
  const Seam seam = Jumps(loop);
  EXPECT_LE(seam.wrap, seam.inside);
}

TEST(MusicSynthTest, TheGamesTracksAreSeamlessLoopsOfAFewBarsEachItsOwn) {
  using Qor::Content::kMusicNames;
  using Qor::Content::SynthesizeMusic;
  std::vector<std::vector<int16_t>> tracks;
  for (std::string_view name : kMusicNames) {
    SCOPED_TRACE(std::string(name));
    std::vector<int16_t> loop = SynthesizeMusic(name, kSynthRate);
    const double seconds = static_cast<double>(loop.size()) / kSynthRate;
    EXPECT_GT(seconds, 4.0);
    EXPECT_LT(seconds, 20.0);
    EXPECT_NEAR(test::Peak(loop), 0.7 * 32767, 2) << "made with headroom, under the effects";
    const Seam seam = Jumps(loop);
    EXPECT_LE(seam.wrap, seam.inside) << "no click where the loop joins";
    EXPECT_EQ(loop, SynthesizeMusic(name, kSynthRate)) << "the same at every start";
    tracks.push_back(std::move(loop));
  }
  ASSERT_EQ(tracks.size(), 2u);
  const size_t n = std::min(tracks[0].size(), tracks[1].size());
  // These sums give the normalised correlation over the shorter length: 1 for equal tracks, near 0
  // for unrelated ones, whatever their volume.
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += static_cast<double>(tracks[0][i]) * tracks[1][i];
    aa += static_cast<double>(tracks[0][i]) * tracks[0][i];
    bb += static_cast<double>(tracks[1][i]) * tracks[1][i];
  }
  EXPECT_LT(std::abs(ab / std::sqrt(aa * bb)), 0.3) << "the menu and the battle sound different";
  EXPECT_TRUE(SynthesizeMusic("no such track", kSynthRate).empty());
}

}  // namespace
}  // namespace qor::engine
