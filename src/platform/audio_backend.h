#pragma once
// What the game's sound requests reach when something mixes them (the window's speaker, a WAV
// file). Every request carries the game time it was made at, in seconds, so the mix can place it
// on the sample where it belongs however late the mixing runs.

#include <string_view>

namespace qor::engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // volume 0..1; pitch is a playback rate factor (1 = as made).
  virtual void PlaySound(std::string_view name, float pitch, float volume, double at) = 0;
  // Cross-fades to the named loop over fadeSeconds; an empty name fades the music out.
  virtual void PlayMusic(std::string_view name, double fadeSeconds, double at) = 0;
  virtual void SetMusicDucked(bool ducked, double at) = 0;
  virtual void SetMuted(bool muted, double at) = 0;
};

}  // namespace qor::engine
