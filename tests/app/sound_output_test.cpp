// The real game's sound mixed into a WAV file, headless: each request heard at the game time it
// was made, and nothing mixed when nothing listens.

#include "app/sound_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "flows/test_world.h"
#include "platform/audio.h"
#include "platform/pcm_probe.h"
#include "platform/temp_dir.h"
#include "platform/wav_file.h"

namespace {

using Qor::App::SoundOutput;
namespace engine = qor::engine;

int RequestsSoFar() {
  const auto counts = engine::Audio::PlayCounts();
  return std::accumulate(counts.begin(), counts.end(), 0, [](int sum, const auto& c) { return sum + c.plays; });
}

TEST(SoundOutputTest, TheGamesSoundsAreHeardAtTheGameTimeTheyWereAskedFor) {
  qor::test::TempDir dir;
  const auto file = dir / "game.wav";
  test::TestWorld world;
  SoundOutput::CreateResult sound = SoundOutput::Create({.wavFile = file.string()});
  ASSERT_TRUE(sound.output) << sound.error;
  std::vector<double> asked;  // game times of the frames that asked for a sound
  // The music is turned off as soon as it is asked for: a loop has no quiet stretch between the
  // effects to find their beginnings in.
  auto noMusic = [] {
    if (!engine::Audio::Music().empty()) engine::Audio::PlayMusic("", 0);
  };
  noMusic();
  auto frame = [&] {
    const int before = RequestsSoFar();
    world.GetGame().Frame();
    noMusic();
    const double now = world.Now();
    if (RequestsSoFar() > before) asked.push_back(now);
    ASSERT_TRUE(sound.output->Pump(now));
  };
  auto advance = [&](double seconds) {
    for (int i = 0; i < std::lround(seconds * 60); ++i) frame();
  };
  advance(0.2);
  world.GetEngine().GetInput().PressKey(engine::Key::E);
  advance(0.3);
  for (const char* press : {"BuyWarrior", "StartBattleButton"}) {
    world.GetEngine().GetInput().QueuePress(press);
    advance(0.8);
  }
  ASSERT_TRUE(sound.output->Finish()) << sound.output->Error();
  ASSERT_GE(asked.size(), 2u) << "the purchase and the start each ask for a sound";

  const qor::test::WavFile wav = qor::test::ReadWav(file);
  ASSERT_EQ(wav.error, "");
  const int rate = wav.sampleRate;
  EXPECT_NEAR(static_cast<double>(wav.samples.size()) / rate, world.Now(), 1.0 / rate);
  // Each sound that begins after a quiet stretch begins on the frame that asked for it.
  const std::vector<size_t> onsets = qor::test::Onsets(wav.samples, 300, static_cast<size_t>(0.05 * rate));
  ASSERT_GE(onsets.size(), 2u);
  EXPECT_NEAR(static_cast<double>(onsets[0]) / rate, asked[0], 0.01) << "the purchase";
  for (size_t onset : onsets) {
    const double at = static_cast<double>(onset) / rate;
    const double nearest = *std::min_element(asked.begin(), asked.end(),
                                             [at](double a, double b) { return std::abs(a - at) < std::abs(b - at); });
    EXPECT_NEAR(at, nearest, 0.01) << "a sound at " << at << " s that no frame asked for then";
  }
}

TEST(SoundOutputTest, NothingIsMixedWhenNothingListens) {
  test::TestWorld world;
  SoundOutput::CreateResult sound = SoundOutput::Create({});
  EXPECT_FALSE(sound.output);
  EXPECT_EQ(sound.error, "");
  EXPECT_EQ(engine::Audio::Backend(), nullptr);
  // The requests are still counted, for the drive state, until a new process starts.
  world.GetEngine().GetInput().PressKey(engine::Key::E);
  world.Advance(0.1);
  ASSERT_EQ(world.Press("BuyWarrior"), engine::PressOutcome::Pressed);
  EXPECT_GT(RequestsSoFar(), 0);
  world.Restart();
  EXPECT_EQ(RequestsSoFar(), 0);
}

TEST(SoundOutputTest, AWavFileThatCannotBeMadeIsNamed) {
  qor::test::TempDir dir;
  const auto file = dir / "missing" / "game.wav";
  SoundOutput::CreateResult sound = SoundOutput::Create({.wavFile = file.string()});
  EXPECT_FALSE(sound.output);
  EXPECT_NE(sound.error.find(file.string()), std::string::npos) << sound.error;
}

}  // namespace
