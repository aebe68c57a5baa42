#pragma once
// A sound on a scene object: play it, with a pitch. The backend is process-wide: the windowed
// game plugs in the audio device; headless runs keep the silent default, which only counts.

#include <functional>
#include <string>

#include "platform/component.h"

namespace qor::engine {

class SoundSource : public Component {
 public:
  using Backend = std::function<void(const std::string& sound, float pitch, float volume)>;

  explicit SoundSource(std::string sound = {}) : sound(std::move(sound)) {}
  std::string sound;  // name of a synthesized sound
  float pitch = 1;    // playback rate, 1 = as made
  float volume = 1;   // 0..1
  int playCount = 0;

  void Play();
  static void SetBackend(Backend backend);
};

}  // namespace qor::engine
