// The speaker through SDL's dummy driver (a real device with no speaker), through its disk driver
// (what the speaker would get, written to a file to measure), and with a driver that cannot exist.

#include "platform/audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/env_value.h"
#include "platform/temp_dir.h"

namespace qor::engine {
namespace {

constexpr int kDeviceRate = 22050;

TEST(AudioDeviceTest, QueueKeepsItsLeadAndStartsOverWhenTheGameRunsAhead) {
  test::EnvValue driver("SDL_AUDIODRIVER", "dummy");
  auto device = AudioDevice::Open(kDeviceRate);
  ASSERT_TRUE(device);
  const std::vector<int16_t> block(367, 1000);  // a frame's worth at 60 frames a second
  const auto written = std::chrono::steady_clock::now();
  ASSERT_TRUE(device->Write(block));
  const int64_t queued = device->QueuedSamples();
  EXPECT_EQ(device->Restarts(), 1) << "an empty queue gets its lead first";
  // The device plays in real time from the moment it is fed, so what it may have played since
  // (a slow or emulated machine takes milliseconds here) comes off the lead.
  const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count();
  EXPECT_GE(queued, static_cast<int64_t>((AudioDevice::kLeadSeconds - played) * kDeviceRate) - 256);
  // Far more than real time can play: the queue is cut back rather than lagging ever more.
  for (int i = 0; i < 60; ++i) device->Write(block);
  EXPECT_GE(device->Restarts(), 2);
  EXPECT_LE(device->QueuedSamples(), static_cast<int64_t>((AudioDevice::kMaxLeadSeconds + 0.02) * kDeviceRate));
}

TEST(AudioDeviceTest, WrittenSamplesReachTheDeviceAfterTheLead) {
  test::TempDir dir;
  const std::string file = (dir / "out.raw").string();
  std::vector<int16_t> ramp(4000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7 + 1);
  {
    test::EnvValue driver("SDL_AUDIODRIVER", "disk");
    test::EnvValue path("SDL_DISKAUDIOFILE", file);
    test::EnvValue delay("SDL_DISKAUDIODELAY", "1");  // ms between pulls: run ahead of real time
    auto device = AudioDevice::Open(kDeviceRate);
    ASSERT_TRUE(device) << "the disk driver could not be opened";
    device->Write(ramp);
    for (int i = 0; i < 400 && device->QueuedSamples() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(device->QueuedSamples(), 0);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<int16_t> heard(bytes.size() / 2);
  std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
  // Silence, then the ramp sample for sample (the device was opened in our own format).
  size_t first = 0;
  while (first < heard.size() && heard[first] == 0) ++first;
  EXPECT_GE(first, static_cast<size_t>(AudioDevice::kLeadSeconds * kDeviceRate) - 1);
  ASSERT_GE(heard.size(), first + ramp.size());
  EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), heard.begin() + static_cast<std::ptrdiff_t>(first)));
}

TEST(AudioDeviceTest, MissingDriverMeansNoDevice) {
  test::EnvValue driver("SDL_AUDIODRIVER", "no-such-driver");
  EXPECT_FALSE(AudioDevice::Open(kDeviceRate));
}

}  // namespace
}  // namespace qor::engine
