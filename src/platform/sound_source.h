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

// A one-shot effect (a shot flash, a coin burst). The renderer draws it from its time.
class ParticleEffect : public Component {
 public:
  std::string kind;        // what to draw
  float duration = 0.6f;   // seconds
  double startedAt = -1;   // game time of the last Play, -1 = never
  int playCount = 0;
  bool playOnStart = false;

  void Play();
  bool Playing() const;
  float Progress() const;  // 0..1 through the effect

 protected:
  void OnStart() override {
    if (playOnStart) Play();
  }
};

}  // namespace qor::engine
