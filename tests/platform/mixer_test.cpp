// The mixer on scripted requests, measured on its output: where each sound lands, that blocks of
// any size give the same samples, that a pile of loud voices stays under -1 dBFS, which voices a
// limit keeps, and the music's cross-fade, duck and the mute.

#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/pcm_probe.h"

namespace qor::engine {
namespace {

constexpr int kRate = 22050;
const double kMinusOneDbfs = 32768.0 * std::pow(10.0, -1.0 / 20.0);

// A steady level (a fraction of full scale) for `seconds`: its level in the mix tells how many
// voices of it sound and at what gain.
std::vector<int16_t> Level(double level, double seconds) {
  return std::vector<int16_t>(static_cast<size_t>(seconds * kRate), static_cast<int16_t>(std::lround(level * 32767)));
}

std::vector<int16_t> Tone(double hz, double amplitude, double seconds) {
  std::vector<int16_t> samples(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(
        std::lround(amplitude * 32767 * std::sin(6.283185307179586 * hz * static_cast<double>(i) / kRate)));
  }
  return samples;
}

int64_t At(double seconds) { return std::llround(seconds * kRate); }

std::vector<int16_t> Render(Mixer& mixer, double seconds) {
  std::vector<int16_t> out(static_cast<size_t>(At(seconds)));
  mixer.Render(out);
  return out;
}

// The mix's level at a moment, as a fraction of full scale.
double LevelAt(const std::vector<int16_t>& mix, double seconds) {
  return mix[static_cast<size_t>(At(seconds))] / 32767.0;
}

TEST(MixerTest, ScriptedSoundsLandOnTheirSamplesWhenAskedForAheadOfTheMix) {
  const MixerOptions options;
  Mixer mixer(options);
  const Mixer::ClipId blip = mixer.AddClip(Level(0.5, 0.005), {8, VoiceSteal::Oldest});
  const Mixer::ClipId tone = mixer.AddClip(Tone(700, 0.6, 0.02), {8, VoiceSteal::Oldest});
  struct Request {
    Mixer::ClipId clip;
    double at;  // seconds
    float pitch;
  };
  const Request script[] = {{blip, 0.1, 1}, {tone, 0.25, 1}, {blip, 0.3333, 2}, {tone, 0.5, 0.5}, {blip, 0.93, 1}};

  // As the game does it: each frame makes its requests at its own time, then the mix catches up
  // to that time, in frame-sized blocks that fall anywhere between samples.
  std::vector<int16_t> mix;
  size_t next = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    const double now = frame / 60.0;
    for (; next < std::size(script) && script[next].at <= now; ++next)
      mixer.Play(script[next].clip, 1, script[next].pitch, At(script[next].at));
    std::vector<int16_t> block(static_cast<size_t>(At(now) - mixer.Position()));
    mixer.Render(block);
    mix.insert(mix.end(), block.begin(), block.end());
  }
  const std::vector<size_t> onsets = test::Onsets(mix, 300, At(0.02));
  ASSERT_EQ(onsets.size(), std::size(script));
  for (size_t i = 0; i < onsets.size(); ++i) {
    SCOPED_TRACE(script[i].at);
    // Within a millisecond, well inside the 10 ms a player could tell: the limiter's look-ahead
    // is taken off, so it does not delay what it lets through.
    EXPECT_NEAR(static_cast<double>(onsets[i]) / kRate, script[i].at, 0.001);
  }
  // Pitch 2 plays the 5 ms blip in half the time, pitch 0.5 the 20 ms tone in twice the time.
  auto lengthFrom = [&](size_t onset) {
    size_t end = onset;
    for (size_t quiet = 0; end < mix.size() && quiet < 40; ++end) quiet = std::abs(mix[end]) < 300 ? quiet + 1 : 0;
    return static_cast<double>(end - 40 - onset) / kRate;
  };
  EXPECT_NEAR(lengthFrom(onsets[0]), 0.005, 0.0005);
  EXPECT_NEAR(lengthFrom(onsets[2]), 0.0025, 0.0005);
  EXPECT_NEAR(lengthFrom(onsets[3]), 0.04, 0.002);
}

TEST(MixerTest, ARequestForASampleAlreadyMixedSoundsAsSoonAsTheLimiterLetsIt) {
  const MixerOptions options;
  Mixer mixer(options);
  const Mixer::ClipId blip = mixer.AddClip(Level(0.5, 0.005), {});
  Render(mixer, 0.5);
  mixer.Play(blip, 1, 1, At(0.3));
  std::vector<int16_t> after(At(0.1));
  mixer.Render(after);
  const std::vector<size_t> onsets = test::Onsets(after, 300, 1);
  ASSERT_EQ(onsets.size(), 1u);
  EXPECT_LE(onsets[0], static_cast<size_t>(At(options.lookAheadSeconds)) + 1);
}

// A busy script: voices at many pitches and gains, limits stealing, the limiter at work, music
// cross-fading, a duck and a mute.
void BusyScript(Mixer& mixer) {
  const Mixer::ClipId hit = mixer.AddClip(Tone(180, 0.9, 0.15), {3, VoiceSteal::Quietest});
  const Mixer::ClipId coin = mixer.AddClip(Tone(1300, 0.8, 0.1), {2, VoiceSteal::Oldest});
  const Mixer::MusicId a = mixer.AddMusic(Tone(220, 0.5, 0.4));
  const Mixer::MusicId b = mixer.AddMusic(Tone(330, 0.5, 0.3), 0.8f);
  mixer.PlayMusic(a, 0.2, At(0.01));
  for (int i = 0; i < 40; ++i) {
    mixer.Play(i % 3 ? hit : coin, 0.3f + 0.02f * static_cast<float>(i), 0.7f + 0.03f * static_cast<float>(i),
               At(0.02 * i));
  }
  mixer.PlayMusic(b, 0.3, At(0.4));
  mixer.SetMusicDucked(true, At(0.6));
  mixer.SetMuted(true, At(0.8));
  mixer.SetMuted(false, At(0.85));
  mixer.PlayMusic(std::nullopt, 0.1, At(1.0));
}

TEST(MixerTest, TheSameScriptGivesTheSameSamplesWhateverTheBlockSizes) {
  auto renderInBlocks = [](const std::function<size_t(size_t)>& blockSize) {
    Mixer mixer;
    BusyScript(mixer);
    std::vector<int16_t> mix(At(1.3));
    for (size_t done = 0, i = 0; done < mix.size(); ++i) {
      const size_t n = std::min(blockSize(i), mix.size() - done);
      mixer.Render(std::span<int16_t>(mix).subspan(done, n));
      done += n;
    }
    return mix;
  };
  const std::vector<int16_t> whole = renderInBlocks([](size_t) { return SIZE_MAX; });
  EXPECT_GT(test::Peak(whole), 8000);
  EXPECT_EQ(whole, renderInBlocks([](size_t) { return 1; })) << "sample by sample";
  EXPECT_EQ(whole, renderInBlocks([](size_t i) { return i % 2 ? 367 : 368; })) << "frames of a 60 Hz game";
  EXPECT_EQ(whole, renderInBlocks([](size_t i) { return 1 + i * 37 % 1000; })) << "ragged blocks";
}

TEST(MixerTest, APileOfLoudVoicesStaysBelowMinusOneDbfsWithoutGoingQuiet) {
  MixerOptions options;
  options.maxVoices = 64;
  Mixer mixer(options);
  const Mixer::ClipId loud = mixer.AddClip(Tone(150, 0.95, 0.5), {64, VoiceSteal::Oldest});
  const Mixer::ClipId click = mixer.AddClip(Tone(2500, 0.95, 0.01), {64, VoiceSteal::Oldest});
  // A 29-unit fight's worst moment and more: 40 strikes within 60 ms at full gain, and sharp
  // clicks landing on top of them.
  for (int i = 0; i < 40; ++i) mixer.Play(loud, 1, 1.0f + 0.01f * static_cast<float>(i), At(0.1 + 0.0015 * i));
  for (int i = 0; i < 10; ++i) mixer.Play(click, 1, 1, At(0.2 + 0.0101 * i));
  const std::vector<int16_t> mix = Render(mixer, 0.8);
  EXPECT_LT(test::Peak(mix), kMinusOneDbfs);
  EXPECT_EQ(std::count_if(mix.begin(), mix.end(), [](int16_t s) { return std::abs(s) >= 32767; }), 0);
  EXPECT_GT(test::Dbfs(test::PeakIn(mix, At(0.1), At(0.5))), -3.0) << "turned down, not silenced";
  // After the pile, the gain comes back: a later quiet voice is mixed at its own level.
  Mixer alone(options);
  const Mixer::ClipId soft = alone.AddClip(Tone(440, 0.3, 0.05), {});
  alone.Play(soft, 1, 1, At(0.1));
  const std::vector<int16_t> quiet = Render(alone, 0.15);
  const std::vector<int16_t> expected = Tone(440, 0.3 * options.effectsGain, 0.05);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(quiet[At(0.1) + i], expected[i], 2) << "a quiet mix passes untouched, on its samples: " << i;
  }
}

TEST(MixerTest, VoiceLimitsKeepTheVoicesTheirPolicyNames) {
  struct Case {
    const char* name;
    VoiceSteal steal;
    std::vector<float> gains;  // in the order asked, 1 ms apart
    double heard;              // the sum of the gains still sounding
    int64_t stolen, dropped;
  };
  const Case cases[] = {
      {"oldest give way: the three newest", VoiceSteal::Oldest, {0.5f, 0.4f, 0.3f, 0.2f, 0.1f}, 0.6, 2, 0},
      {"quieter newcomers are not started", VoiceSteal::Quietest, {0.5f, 0.4f, 0.3f, 0.2f, 0.1f}, 1.2, 0, 2},
      {"louder newcomers replace the quietest", VoiceSteal::Quietest, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 1.2, 2, 0},
      {"within the limit all sound", VoiceSteal::Oldest, {0.2f, 0.3f}, 0.5, 0, 0},
  };
  constexpr double kLevel = 0.25;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MixerOptions options;
    Mixer mixer(options);
    const Mixer::ClipId id = mixer.AddClip(Level(kLevel, 1.0), {3, c.steal});
    for (size_t i = 0; i < c.gains.size(); ++i) mixer.Play(id, c.gains[i], 1, At(0.001 * static_cast<double>(i)));
    const std::vector<int16_t> mix = Render(mixer, 0.05);  // past the fades of the voices that gave way
    EXPECT_NEAR(LevelAt(mix, 0.04), c.heard * kLevel * options.effectsGain, 0.002);
    EXPECT_EQ(mixer.VoicesPlaying(id), std::min<int>(3, static_cast<int>(c.gains.size())));
    EXPECT_EQ(mixer.Stats().voicesStolen, c.stolen);
    EXPECT_EQ(mixer.Stats().voicesDropped, c.dropped);
  }
}

TEST(MixerTest, TheOverallLimitEndsTheQuietestVoiceOfAnySound) {
  MixerOptions options;
  options.maxVoices = 4;
  Mixer mixer(options);
  constexpr double kLevel = 0.1;
  const Mixer::ClipId a = mixer.AddClip(Level(kLevel, 1.0), {8, VoiceSteal::Oldest});
  const Mixer::ClipId b = mixer.AddClip(Level(kLevel, 1.0), {8, VoiceSteal::Oldest});
  const float gains[] = {0.3f, 0.9f, 0.2f, 0.8f, 0.7f, 0.6f, 0.1f};
  for (int i = 0; i < 7; ++i) mixer.Play(i % 2 ? b : a, gains[i], 1, At(0.001 * i));
  const std::vector<int16_t> mix = Render(mixer, 0.05);
  EXPECT_EQ(mixer.VoicesPlaying(), 4);
  // 0.2 and then 0.3 gave way to 0.7 and 0.6, whichever sound they were; the 0.1 asked last was
  // quieter than every voice and was not started.
  EXPECT_NEAR(LevelAt(mix, 0.04), (0.9 + 0.8 + 0.7 + 0.6) * kLevel * options.effectsGain, 0.002);
  EXPECT_EQ(mixer.Stats().voicesStolen, 2);
  EXPECT_EQ(mixer.Stats().voicesDropped, 1);
}

TEST(MixerTest, MusicCrossFadesAtEqualPowerDucksAndFadesOut) {
  const MixerOptions options;
  Mixer mixer(options);
  constexpr double kA = 0.2, kB = 0.4;
  const Mixer::MusicId a = mixer.AddMusic(Level(kA, 0.3));
  const Mixer::MusicId b = mixer.AddMusic(Level(kB, 0.7));
  mixer.PlayMusic(a, 0, 0);
  mixer.PlayMusic(b, 0.5, At(1.0));
  mixer.SetMusicDucked(true, At(2.0));
  mixer.SetMusicDucked(false, At(3.0));
  mixer.PlayMusic(std::nullopt, 0.2, At(4.0));
  const std::vector<int16_t> mix = Render(mixer, 4.5);
  const double g = options.musicGain;
  const double half = std::sin(3.14159265358979 / 4);
  struct Moment {
    double at;
    double level;
  };
  const Moment moments[] = {
      {0.5, kA * g},                      // a alone, round and round its short loop
      {1.25, (kA + kB) * half * g},       // halfway: both at -3 dB
      {1.8, kB * g},                      // b alone
      {2.5, kB * g * options.duckLevel},  // ducked
      {3.5, kB * g},                      // back
      {4.3, 0.0},                         // faded out
  };
  for (const Moment& m : moments) EXPECT_NEAR(LevelAt(mix, m.at), m.level, 0.002) << m.at << " s";
  EXPECT_EQ(mixer.MusicStreamsPlaying(), 0);
}

TEST(MixerTest, MusicAskedForAgainCarriesOnAndOneFadingOutComesBackFromWhereItIs) {
  // A loop that climbs sample by sample shows where in it a stream is.
  std::vector<int16_t> climb(kRate);
  for (size_t i = 0; i < climb.size(); ++i) climb[i] = static_cast<int16_t>(i);
  auto play = [&climb](const std::function<void(Mixer&, Mixer::MusicId, Mixer::MusicId)>& script) {
    Mixer mixer;
    const Mixer::MusicId a = mixer.AddMusic(climb);
    const Mixer::MusicId b = mixer.AddMusic(Level(0.0, 0.5));
    mixer.PlayMusic(a, 0, 0);
    script(mixer, a, b);
    return Render(mixer, 2.0);
  };
  const std::vector<int16_t> steady = play([](Mixer&, Mixer::MusicId, Mixer::MusicId) {});
  const std::vector<int16_t> again =
      play([](Mixer& m, Mixer::MusicId a, Mixer::MusicId) { m.PlayMusic(a, 1.0, At(0.5)); });
  EXPECT_EQ(steady, again);
  const std::vector<int16_t> back = play([](Mixer& m, Mixer::MusicId a, Mixer::MusicId b) {
    m.PlayMusic(b, 0.2, At(0.5));
    m.PlayMusic(a, 0.2, At(0.55));
  });
  // Once back to full, the loop is where it would have been had it never left.
  EXPECT_EQ(std::vector<int16_t>(back.begin() + At(1.0), back.end()),
            std::vector<int16_t>(steady.begin() + At(1.0), steady.end()));
}

TEST(MixerTest, MuteSilencesTheMixWhileTimeGoesOn) {
  Mixer mixer;
  constexpr double kLevel = 0.3;
  const Mixer::ClipId held = mixer.AddClip(Level(kLevel, 2.0), {});
  const Mixer::ClipId blip = mixer.AddClip(Level(kLevel, 0.1), {});
  mixer.Play(held, 1, 1, 0);
  mixer.SetMuted(true, At(0.5));
  mixer.Play(blip, 1, 1, At(0.7));
  mixer.SetMuted(false, At(1.0));
  const std::vector<int16_t> mix = Render(mixer, 1.5);
  const double heard = kLevel * MixerOptions{}.effectsGain;
  EXPECT_NEAR(LevelAt(mix, 0.4), heard, 0.002);
  EXPECT_EQ(test::PeakIn(mix, At(0.52), At(0.99)), 0) << "nothing while muted, the blip included";
  EXPECT_NEAR(LevelAt(mix, 1.05), heard, 0.002) << "the held sound went on in the meantime";
  // The mute fades over a few milliseconds: no step from full to silence between two samples.
  int biggestStep = 0;
  for (size_t i = At(0.49); i < static_cast<size_t>(At(0.53)); ++i)
    biggestStep = std::max(biggestStep, std::abs(mix[i + 1] - mix[i]));
  EXPECT_LT(biggestStep, heard * 32767 / 20);
}

TEST(MixerTest, RequestsItCannotTakeChangeNothing) {
  Mixer mixer;
  const Mixer::ClipId clip = mixer.AddClip(Level(0.3, 0.1), {});
  mixer.Play(clip + 1, 1, 1, 0);
  mixer.Play(-1, 1, 1, 0);
  mixer.Play(clip, NAN, 1, 0);
  mixer.Play(clip, 0, 1, 0);
  mixer.Play(clip, -1, 1, 0);
  mixer.PlayMusic(7, 1, 0);
  EXPECT_EQ(test::Peak(Render(mixer, 0.2)), 0);
  EXPECT_EQ(mixer.Stats().voicesStarted, 0);
  // A pitch that is not a number plays as made; one out of range is clamped.
  for (float pitch : {NAN, 100.0f, -3.0f, INFINITY}) mixer.Play(clip, 1, pitch, mixer.Position());
  EXPECT_GT(test::Peak(Render(mixer, 0.01)), 0);
  EXPECT_EQ(mixer.Stats().voicesStarted, 4);
}

}  // namespace
}  // namespace qor::engine
