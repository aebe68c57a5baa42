#pragma once
// The game's sound requests, process-wide: effects by name, the music loop, the duck while an ad
// is up, the master mute. What was asked is kept here whether or not anything mixes it, so a
// headless run answers for its sound (how often each effect was asked for, which music is on)
// without mixing a sample; a backend plugged in (the window's speaker, a WAV file) hears every
// request stamped with the running engine's game time. Being process-wide, the music carries on
// across scene loads; a new process (ResetForNewProcess) starts with no music, unmuted, and
// counts from zero.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_backend.h"

namespace qor::engine {

class Audio {
 public:
  static constexpr double kMusicFadeSeconds = 1.0;

  struct SoundCount {
    std::string name;
    int plays = 0;
  };

  // volume 0..1; pitch: playback rate factor, 1 = as made.
  static void PlaySound(std::string_view name, float pitch = 1.0f, float volume = 1.0f);
  // The named loop (empty: none) cross-faded in; asking again for the music that plays changes
  // nothing, so it carries on where it is.
  static void PlayMusic(std::string_view name, double fadeSeconds = kMusicFadeSeconds);
  static const std::string& Music();  // the music asked for last; empty for none
  static void SetMusicDucked(bool ducked);
  static bool MusicDucked();
  static void SetMuted(bool muted);
  static bool Muted();

  // How often the sound was asked to play since the process started.
  static int PlayCount(std::string_view name);
  // Every sound asked for so far, in the order first asked.
  static std::span<const SoundCount> PlayCounts();

  // Null is silence. The backend is told the music and mute that hold now; the caller keeps it
  // alive until it is replaced.
  static void SetBackend(AudioBackend* backend);
  static AudioBackend* Backend();

  static void ResetForNewProcess();

 private:
  static double Now();
};

}  // namespace qor::engine
