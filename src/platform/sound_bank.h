#pragma once
// The game's sound effects, synthesized at start-up so that no audio file ships with the game.
// Synthesis knows nothing of the audio device: it yields 16-bit mono PCM that tests can measure
// and that the device converts to whatever format it opened with.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/voice_limit.h"

namespace qor::engine {

enum class SoundId { Click, Hit, Bow, Coin, Victory, Defeat };
inline constexpr int kSoundCount = 6;
inline constexpr std::array<SoundId, kSoundCount> kAllSounds = {
    SoundId::Click, SoundId::Hit, SoundId::Bow, SoundId::Coin, SoundId::Victory, SoundId::Defeat};

inline constexpr int kSoundSampleRate = 22050;  // Hz; plenty for short effects on a phone speaker
inline constexpr float kMinPitch = 0.25f;       // playback rate factors a sound can be played at
inline constexpr float kMaxPitch = 4.0f;

std::string_view SoundName(SoundId id);  // "click", "hit", ...
std::optional<SoundId> FindSound(std::string_view name);
// How many of the sound may ring at once, and which gives way: a pile of coins keeps the newest,
// a crowd of strikes the loudest.
VoiceLimit VoiceLimitFor(SoundId id);

// The effect as mono samples at sampleRate (Hz); its length in seconds does not depend on the rate.
std::vector<int16_t> SynthesizeSound(SoundId id, int sampleRate);

// Plays the samples `pitch` times faster (higher and shorter above 1), by linear interpolation.
// The pitch is clamped to [kMinPitch, kMaxPitch]; a pitch that is not a number counts as 1.
std::vector<int16_t> ResampleForPitch(std::span<const int16_t> samples, float pitch);

// Every effect, synthesized once.
class SoundBank {
 public:
  explicit SoundBank(int sampleRate = kSoundSampleRate);

  const std::vector<int16_t>& Samples(SoundId id) const { return samples_[static_cast<size_t>(id)]; }
  int SampleRate() const { return sampleRate_; }

 private:
  int sampleRate_;
  std::array<std::vector<int16_t>, kSoundCount> samples_;
};

}  // namespace qor::engine
