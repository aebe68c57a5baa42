#pragma once
// A sound on a scene object: play it, with a pitch and a volume. The request goes to Audio, which
// counts it and hands it to whatever mixes the game's sound (nothing, headless).

#include <string>

#include "platform/component.h"

namespace qor::engine {

class SoundSource : public Component {
 public:
  explicit SoundSource(std::string sound = {}) : sound(std::move(sound)) {}
  std::string sound;  // name of a synthesized sound
  float pitch = 1;    // playback rate, 1 = as made
  float volume = 1;   // 0..1
  int playCount = 0;

  void Play();
};

}  // namespace qor::engine
