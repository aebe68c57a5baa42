// Requests in game time through Audio to the mix and its sinks; what Audio keeps when nothing
// mixes (a headless run); and what a backend plugged in late is told.

#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_recorder.h"
#include "platform/pcm_probe.h"

namespace qor::engine {
namespace {

constexpr int kOutputRate = 22050;

// Joins the blocks end to end, so when mixing starts at game time 0 a sample's index divided by
// kOutputRate is the second it is heard.
class BufferSink final : public AudioSink {
 public:
  bool Write(std::span<const int16_t> samples) override {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    ++blocks_;
    return true;
  }
  std::vector<int16_t> samples_;
  int blocks_ = 0;
};

class AudioOutputTest : public ::testing::Test {
 protected:
  // Audio's state is static and outlives a fixture, so it is cleared on both sides of a test;
  // otherwise counts, music or mute would leak into the next one.
  AudioOutputTest() {
    Audio::ResetForNewProcess();
    // 110 samples last about 5 ms. Requests at 0.30 and 0.31 start about 220 samples apart, so the
    // first blip has ended before the second and each gives its own onset.
    output_.AddSound("blip", std::vector<int16_t>(110, 12000), {4, VoiceSteal::Oldest});
    output_.AddMusic("loop", std::vector<int16_t>(kOutputRate, 6000));
    output_.AddSink(sink_);
  }
  ~AudioOutputTest() override {
    // Unplugged here because the members are destroyed after this body: Audio must not keep a
    // pointer to output_ once it is gone.
    Audio::SetBackend(nullptr);
    Audio::ResetForNewProcess();
  }
  AudioOutput output_;
  BufferSink sink_;
};

TEST_F(AudioOutputTest, EachSinkGetsTheMixUpToTheGameTimeWithSoundsOnTheirSamples) {
  BufferSink second;
  output_.AddSink(second);
  const double requests[] = {0.05, 0.3, 0.31, 0.7};
  size_t next = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    const double now = frame / 60.0;
    // A request goes in before the Pump that mixes its moment. 0.31 is handed over in frame 19,
    // whose block spans 0.300 to 0.317, so the blip has to begin inside the block and not at its
    // edge.
    for (; next < std::size(requests) && requests[next] <= now; ++next) output_.PlaySound("blip", 1, 1, requests[next]);
    output_.PlaySound("no such sound", 1, 1, now);
    ASSERT_TRUE(output_.Pump(now));
  }
  // A frame is 22050 / 60 = 367.5 samples, so blocks cannot all be equal; the exact total shows
  // that the halves are not lost.
  ASSERT_EQ(sink_.samples_.size(), static_cast<size_t>(kOutputRate));
  EXPECT_EQ(sink_.samples_, second.samples_);
  EXPECT_EQ(sink_.blocks_, 60) << "one block a frame";
  const std::vector<size_t> onsets = test::Onsets(sink_.samples_, 300, 20);
  ASSERT_EQ(onsets.size(), std::size(requests));
  // The tolerance is about 22 samples, far less than a frame, so a start moved to a block edge
  // would fail for 0.31.
  for (size_t i = 0; i < onsets.size(); ++i) EXPECT_NEAR(static_cast<double>(onsets[i]) / kOutputRate, requests[i], 0.001);
}

TEST_F(AudioOutputTest, GameTimeThatGoesBackCarriesOnFromTheMixedPosition) {
  output_.Pump(2.0);
  const size_t before = sink_.samples_.size();
  output_.Pump(0.5);  // a new engine's clock
  EXPECT_EQ(sink_.samples_.size(), before) << "nothing mixed twice";
  output_.PlaySound("blip", 1, 1, 0.6);
  output_.Pump(1.0);
  // After the step back, 0.5 stands for the position already mixed, so pumping to 1.0 adds half a
  // second, 11025 samples, and the request for 0.6 lands 0.1 s into them.
  EXPECT_EQ(sink_.samples_.size(), before + static_cast<size_t>(kOutputRate / 2));
  const std::vector<size_t> onsets = test::Onsets(sink_.samples_, 300, 20);
  ASSERT_EQ(onsets.size(), 1u);
  EXPECT_NEAR(static_cast<double>(onsets[0] - before) / kOutputRate, 0.1, 0.001);
}

TEST_F(AudioOutputTest, AudioCountsAndKeepsItsStateWithNothingPluggedIn) {
  ASSERT_EQ(Audio::Backend(), nullptr);
  for (int i = 0; i < 3; ++i) Audio::PlaySound("coin", 1.1f);
  Audio::PlaySound("hit");
  Audio::PlayMusic("menu");
  Audio::SetMuted(true);
  EXPECT_EQ(Audio::PlayCount("coin"), 3);
  EXPECT_EQ(Audio::PlayCount("hit"), 1);
  EXPECT_EQ(Audio::PlayCount("bow"), 0);
  // Asking for the count of "bow" above must not have created an entry.
  ASSERT_EQ(Audio::PlayCounts().size(), 2u);
  EXPECT_EQ(Audio::PlayCounts()[0].name, "coin") << "in the order first asked";
  EXPECT_EQ(Audio::Music(), "menu");
  EXPECT_TRUE(Audio::Muted());

  Audio::ResetForNewProcess();
  EXPECT_EQ(Audio::PlayCount("coin"), 0);
  EXPECT_TRUE(Audio::PlayCounts().empty());
  EXPECT_EQ(Audio::Music(), "");
  EXPECT_FALSE(Audio::Muted());
}

TEST_F(AudioOutputTest, ABackendPluggedInLateHearsTheMusicAndMuteThatHoldAndOnlyChangesAfter) {
  Audio::PlayMusic("loop");
  Audio::SetMuted(true);
  // The constructor plugs the recorder in, so the requests checked next were made during this
  // line.
  test::AudioRecorder recorder;
  auto count = [&recorder](const std::string& what) {
    return std::count_if(recorder.requests.begin(), recorder.requests.end(),
                         [&](const auto& r) { return r.what == what; });
  };
  ASSERT_EQ(count("music"), 1);
  EXPECT_EQ(recorder.requests.back().name, "loop");
  EXPECT_EQ(count("mute"), 1);
  Audio::PlayMusic("loop");  // carries on: nothing to tell
  Audio::SetMuted(true);
  Audio::SetMusicDucked(false);
  EXPECT_EQ(count("music"), 1);
  EXPECT_EQ(count("mute"), 1);
  EXPECT_EQ(count("duck"), 1) << "only the state at plug-in";
  // Stopping is a change of music too, so it reaches the backend as a second request.
  Audio::PlayMusic("");
  Audio::SetMusicDucked(true);
  EXPECT_EQ(count("music"), 2);
  EXPECT_EQ(recorder.requests.back().what, "duck");
}

TEST_F(AudioOutputTest, TheMusicThroughAudioIsMixedAndMuteSilencesIt) {
  Audio::SetBackend(&output_);
  Audio::PlayMusic("loop", 0.0);
  output_.Pump(0.5);
  Audio::SetMuted(true);  // no engine runs: requests land on the next sample to mix
  output_.Pump(1.0);
  const std::vector<int16_t>& mix = sink_.samples_;
  // Both windows stay 0.1 s clear of the mute at 0.5 s, so the exact sample where it takes hold
  // does not matter.
  EXPECT_GT(test::PeakIn(mix, kOutputRate / 10, kOutputRate * 4 / 10), 1000);
  EXPECT_EQ(test::PeakIn(mix, kOutputRate * 6 / 10, kOutputRate), 0);
}

}  // namespace
}  // namespace qor::engine
