#pragma once
// The game's sound mixed in game time: the backend that Audio hands requests to, a Mixer, and the
// sinks that take each finished block (the speaker, a WAV file). A request made at game time t is
// heard on sample t * rate; the front end calls Pump after each frame, which mixes up to the
// frame's time. Built only when something listens, so headless runs mix nothing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/audio_sink.h"
#include "platform/mixer.h"

namespace qor::engine {

class AudioOutput final : public AudioBackend {
 public:
  explicit AudioOutput(const MixerOptions& options = {});

  void AddSound(std::string name, std::span<const int16_t> samples, VoiceLimit limit);
  void AddMusic(std::string name, std::span<const int16_t> loop, float gain = 1.0f);
  // The sink must outlive this output or be removed first.
  void AddSink(AudioSink& sink);

  void PlaySound(std::string_view name, float pitch, float volume, double at) override;
  void PlayMusic(std::string_view name, double fadeSeconds, double at) override;
  void SetMusicDucked(bool ducked, double at) override;
  void SetMuted(bool muted, double at) override;

  // Mixes up to game time `now` and hands the new samples to every sink; false when a sink
  // refused them. Game time that goes back (a new engine) carries on from the mixed position.
  bool Pump(double now);

  Mixer& GetMixer() { return mixer_; }
  const Mixer& GetMixer() const { return mixer_; }

 private:
  struct Named {
    std::string name;
    int id;
  };
  int64_t SampleAt(double seconds) const;
  static const Named* Find(const std::vector<Named>& list, std::string_view name);

  Mixer mixer_;
  std::vector<Named> sounds_, musics_;
  std::vector<AudioSink*> sinks_;
  std::vector<int16_t> block_;
  // Game time `originTime_` is sample `originSample_`: they only move when game time goes back.
  double originTime_ = 0;
  int64_t originSample_ = 0;
  double lastTime_ = 0;
};

}  // namespace qor::engine
