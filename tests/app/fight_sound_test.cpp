// The sound of a whole level fought by an army at the cap, written to a WAV file as `qor shot
// --audio` writes it: the mix never clips, and every moment a sound was asked for is heard then.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/sound_output.h"
#include "content/game_sounds.h"
#include "content/screen_layout.h"
#include "core/save_keys.h"
#include "economy/purchase.h"
#include "level/progress_world.h"
#include "platform/audio.h"
#include "platform/pcm_probe.h"
#include "platform/temp_dir.h"
#include "platform/wav_file.h"

namespace {

namespace engine = qor::engine;
using Qor::App::SoundOutput;
using Qor::Content::kSoundNames;

constexpr double kMenuPause = 0.5;    // seconds the menu stays up before the next battle
constexpr double kJingleTail = 2.5;   // seconds heard after the result panel shows
constexpr double kWindow = 0.05;      // seconds measured from each moment on
constexpr double kHeard = -30;        // dBFS a moment's window must reach
constexpr double kCeiling = -1;       // dBFS no sample may reach

struct Moment {
  std::string sound;  // a name of the bank, or the music's
  double at = 0;      // game seconds
};

struct FightRecording {
  std::vector<int16_t> samples;
  int sampleRate = 0;
  std::vector<Moment> moments;  // every sound asked for, and every change of the music
  std::string outcome;          // the panel the level ended with
};

// Plays level 1 with 40 warriors and 15 archers to its result panel and a little beyond,
// mixing to a WAV file. With `music` off, the music is turned off each time it is asked for,
// which leaves the game's course as it was (sound never feeds back into play).
FightRecording RecordFight(bool music, int completedLevels) {
  FightRecording out;
  qor::test::TempDir dir;
  const auto file = dir / "fight.wav";
  test::ProgressWorld world({{Qor::SaveKeys::kWarriorCount, Qor::kArmyCap - 15},
                            {Qor::SaveKeys::kArcherCount, 15},
                            {Qor::SaveKeys::kCompletedLevels, completedLevels}});
  SoundOutput::CreateResult sound = SoundOutput::Create({.wavFile = file.string()});
  if (!sound.output) {
    ADD_FAILURE() << sound.error;
    return out;
  }
  std::string playing = engine::Audio::Music();
  auto noMusic = [&] {
    if (!music && !engine::Audio::Music().empty()) engine::Audio::PlayMusic("", 0);
  };
  if (!playing.empty()) out.moments.push_back({playing, 0});
  noMusic();

  std::array<int, kSoundNames.size()> counts{};
  double menuSince = -1, endsAt = std::numeric_limits<double>::infinity();
  while (world.Now() < endsAt && world.Now() < 600) {
    if (world.Shown(Qor::Content::Screens::kMenu)) {
      if (menuSince < 0) menuSince = world.Now();
      if (world.Now() - menuSince >= kMenuPause &&
          engine::UiPresses::Check(world.GetScene(), "StartBattleButton") == engine::PressOutcome::Pressed) {
        world.GetEngine().GetInput().QueuePress("StartBattleButton");
        menuSince = -1;
      }
    }
    world.GetGame().Frame();
    const double now = world.Now();
    for (size_t i = 0; i < kSoundNames.size(); ++i) {
      const int plays = engine::Audio::PlayCount(kSoundNames[i]);
      if (plays > counts[i]) out.moments.push_back({std::string(kSoundNames[i]), now});
      counts[i] = plays;
    }
    if (engine::Audio::Music() != playing) {
      playing = engine::Audio::Music();
      out.moments.push_back({playing, now});
    }
    noMusic();
    if (!sound.output->Pump(now)) ADD_FAILURE() << sound.output->Error();
    if (out.outcome.empty()) {
      for (const char* panel : {Qor::Content::Screens::kVictory, Qor::Content::Screens::kDefeat}) {
        if (world.Shown(panel)) {
          out.outcome = panel;
          endsAt = now + kJingleTail;
        }
      }
    }
  }
  EXPECT_TRUE(sound.output->Finish()) << sound.output->Error();
  const qor::test::WavFile wav = qor::test::ReadWav(file);
  EXPECT_EQ(wav.error, "");
  out.samples = wav.samples;
  out.sampleRate = wav.sampleRate;
  return out;
}

size_t SampleAt(const FightRecording& r, double seconds) { return static_cast<size_t>(std::lround(seconds * r.sampleRate)); }

double WindowDbfs(const std::vector<int16_t>& samples, size_t first, size_t last) {
  return qor::test::Dbfs(std::max(1, qor::test::PeakIn(samples, first, last)));
}

struct FightCase {
  int completedLevels;
  const char* panel;   // the level's outcome with a full army
  const char* jingle;  // the sound its panel comes with
};

TEST(FightSound, AFullArmysLevelNeverClipsAndEveryMomentIsHeardAtItsTime) {
  // A level eleven won over several stages, the army falling and coming back between them; and
  // a late level the army cannot hold.
  for (const FightCase& c : {FightCase{10, Qor::Content::Screens::kVictory, "victory"},
                             FightCase{60, Qor::Content::Screens::kDefeat, "defeat"}}) {
    SCOPED_TRACE(c.panel);
    const FightRecording full = RecordFight(true, c.completedLevels);
    const FightRecording effects = RecordFight(false, c.completedLevels);
    ASSERT_FALSE(full.samples.empty());
    ASSERT_EQ(full.outcome, c.panel);
    ASSERT_EQ(effects.samples.size(), full.samples.size()) << "the same fight without its music";

    const double peak = qor::test::Dbfs(qor::test::Peak(full.samples));
    std::cout << c.panel << " after " << full.samples.size() / full.sampleRate << " s of sound: peak " << peak << " dBFS\n";
    EXPECT_LT(peak, kCeiling);

    // Effects are measured where the music cannot answer for them: in the same fight mixed
    // without it. The music is what the two mixes differ by.
    std::vector<int16_t> musicOnly(full.samples.size());
    for (size_t i = 0; i < musicOnly.size(); ++i)
      musicOnly[i] = static_cast<int16_t>(std::clamp(full.samples[i] - effects.samples[i], -32768, 32767));

    std::map<std::string, std::pair<int, double>> quietest;  // by sound: moments, the quietest window
    for (const Moment& moment : full.moments) {
      if (moment.sound.empty()) continue;
      const bool isMusic = moment.sound == "menu" || moment.sound == "battle";
      // A track fades in over a second: it is heard within its fade.
      const double length = isMusic ? engine::Audio::kMusicFadeSeconds : kWindow;
      const size_t first = SampleAt(full, moment.at);
      const double level = WindowDbfs(isMusic ? musicOnly : effects.samples, first, first + SampleAt(full, length));
      EXPECT_GT(level, kHeard) << moment.sound << " asked for at " << moment.at << " s";
      auto& [count, lowest] = quietest.try_emplace(moment.sound, 0, 0.0).first->second;
      lowest = count == 0 ? level : std::min(lowest, level);
      ++count;
    }
    for (const char* sound : {"hit", "bow", "death", "coin", c.jingle, "menu", "battle"})
      EXPECT_TRUE(quietest.count(sound)) << sound << " was never asked for";
    EXPECT_EQ(quietest[c.jingle].first, 1);
    EXPECT_GE(quietest["menu"].first, 2) << "at the start and again at the panel";
    for (const auto& [sound, stats] : quietest)
      std::cout << "  " << sound << ": " << stats.first << " moments, quietest " << stats.second << " dBFS\n";

    // And the music goes on, not only where it changes: the menu loop under the result panel.
    const size_t last = musicOnly.size() - 1;
    EXPECT_GT(WindowDbfs(musicOnly, last - SampleAt(full, 1.0), last), kHeard);
  }
}

}  // namespace
