// The audio device with SDL's dummy driver (a real mixer with no speaker), with its disk driver
// (the mix written to a file, to measure), with a driver that cannot exist, and the silent device
// that headless runs use.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "content/game_sounds.h"
#include "platform/audio_device.h"
#include "platform/env_value.h"
#include "platform/temp_dir.h"

namespace qor::engine {
namespace {

// The game's effects: what the device is opened with when the game plays.
std::unique_ptr<AudioDevice> OpenGameSounds() { return AudioDevice::Open(Qor::Content::SoundRecipes()); }
int Sound(std::string_view name) { return Qor::Content::FindSound(name).value_or(-1); }
constexpr int kSounds = static_cast<int>(Qor::Content::kSoundNames.size());

TEST(AudioDeviceTest, DummyDriverPlaysEverySoundAtAnyPitchAndVolume) {
  test::EnvValue driver("SDL_AUDIODRIVER", "dummy");
  auto device = OpenGameSounds();
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->IsSilent());
  for (int id = 0; id < kSounds; ++id) {
    for (float pitch : {0.5f, 1.0f, 1.6f}) device->Play(id, pitch, 0.8f);
  }
  EXPECT_GT(device->ChannelsPlaying(), 0);
  EXPECT_EQ(device->CachedChunkCount(), static_cast<size_t>(kSounds) * 3);
  // A sound the device was given no recipe for plays nothing.
  for (const int unknown : {-1, kSounds}) device->Play(unknown, 1.0f, 1.0f);
  EXPECT_EQ(device->CachedChunkCount(), static_cast<size_t>(kSounds) * 3);

  // More sounds than channels: the oldest give way.
  for (int i = 0; i < 3 * AudioDevice::kChannels; ++i) device->Play(Sound("hit"), 1.0f, 1.0f);
  EXPECT_LE(device->ChannelsPlaying(), AudioDevice::kChannels);
}

// SDL's disk driver writes the mix to a file, so what a speaker would get can be measured.
int LoudestMixedSample(int id, float volume) {
  test::TempDir dir;
  const std::string mixFile = (dir / "mix.raw").string();
  int loudest = 0;
  {
    test::EnvValue driver("SDL_AUDIODRIVER", "disk");
    test::EnvValue file("SDL_DISKAUDIOFILE", mixFile);
    test::EnvValue delay("SDL_DISKAUDIODELAY", "1");  // ms between blocks: run ahead of real time
    auto device = OpenGameSounds();
    if (!device) return -1;
    device->Play(id, 1.0f, volume);
    for (int i = 0; i < 400 && device->ChannelsPlaying() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::ifstream in(mixFile, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t sample;
    std::memcpy(&sample, bytes.data() + i, sizeof sample);
    loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
  }
  return loudest;
}

TEST(AudioDeviceTest, PlayedSoundReachesTheMixAtItsVolume) {
  const int full = LoudestMixedSample(Sound("coin"), 1.0f);
  const int quiet = LoudestMixedSample(Sound("coin"), 0.25f);
  ASSERT_GE(full, 0) << "the disk driver could not be opened";
  EXPECT_GT(full, 8000);
  EXPECT_NEAR(quiet, full / 4, full / 10);
  EXPECT_EQ(LoudestMixedSample(Sound("coin"), 0.0f), 0);
}

TEST(AudioDeviceTest, NearbyAndOutOfRangePitchesShareChunks) {
  test::EnvValue driver("SDL_AUDIODRIVER", "dummy");
  auto device = OpenGameSounds();
  ASSERT_TRUE(device);
  struct Case {
    float pitch;
    size_t chunksAfter;  // cached chunks of the click after playing this pitch
  };
  const Case cases[] = {
      {1.0f, 1}, {1.01f, 1}, {0.99f, 1}, {1.1f, 2},  // one step is kPitchStep
      {0.0f, 3}, {-1.0f, 3}, {0.25f, 3},             // all clamped to the lowest pitch
      {50.0f, 4}, {INFINITY, 4}, {NAN, 4},           // the highest; not a number plays as made
  };
  for (const Case& c : cases) {
    device->Play(Sound("click"), c.pitch, 0.5f);
    EXPECT_EQ(device->CachedChunkCount(), c.chunksAfter) << c.pitch;
  }
  for (float volume : {-1.0f, 0.0f, 2.0f, NAN}) device->Play(Sound("click"), 1.0f, volume);
}

TEST(AudioDeviceTest, OnlyOneDeviceAtATime) {
  test::EnvValue driver("SDL_AUDIODRIVER", "dummy");
  auto first = OpenGameSounds();
  ASSERT_TRUE(first);
  EXPECT_FALSE(OpenGameSounds());
  first.reset();
  EXPECT_TRUE(OpenGameSounds()) << "closing gives the device back";
}

TEST(AudioDeviceTest, MissingDriverMeansNoDevice) {
  test::EnvValue driver("SDL_AUDIODRIVER", "no-such-driver");
  EXPECT_FALSE(OpenGameSounds());
}

TEST(AudioDeviceTest, SilentDevicePlaysNothing) {
  auto device = AudioDevice::Silent();
  EXPECT_TRUE(device->IsSilent());
  for (int id = 0; id < kSounds; ++id) device->Play(id, 1.3f, 1.0f);
  EXPECT_EQ(device->ChannelsPlaying(), 0);
  EXPECT_EQ(device->CachedChunkCount(), 0u);
}

}  // namespace
}  // namespace qor::engine
