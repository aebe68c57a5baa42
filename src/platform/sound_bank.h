#pragma once
// Sound effects synthesized from recipes at start-up, so that no audio file ships with a game.
// Synthesis knows nothing of the mixer or the audio device: it yields 16-bit mono PCM that tests
// can measure and that the mixer plays at any gain and pitch. Which effects there are is the
// game's to say: a bank holds the recipes it is given, told apart by their index.

#include <cstdint>
#include <span>
#include <vector>

namespace qor::engine {

inline constexpr int kSoundSampleRate = 22050;  // Hz; plenty for short effects on a phone speaker
inline constexpr float kMinPitch = 0.25f;       // playback rate factors a sound can be played at
inline constexpr float kMaxPitch = 4.0f;

// One voice of an effect. Times in seconds, frequencies in Hz; the waveform weights are mixed.
struct Tone {
  double start = 0;
  double length = 0.1;
  double frequency = 440;
  double glideTo = 0;      // frequency at the end, reached exponentially; 0 holds the frequency
  double attack = 0.003;   // linear rise, long enough to avoid a click
  double decay = 0.1;      // time constant of the exponential fall after the attack
  double release = 0.01;   // linear fade before the end, so no voice stops on a jump
  double level = 1;
  double sine = 1, square = 0, triangle = 0, noise = 0;
  double noiseTone = 1;    // 0..1, one-pole low-pass factor of the noise (1 = white, lower = duller)
  double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the frequency
};

// An effect: its voices, mixed and scaled so that the loudest sample is `peak` of full scale
// (headroom keeps mixes clean).
struct SoundRecipe {
  std::vector<Tone> tones;
  double peak = 0.75;
};

// The effect as mono samples at sampleRate (Hz); its length in seconds does not depend on the rate.
std::vector<int16_t> SynthesizeSound(const SoundRecipe& recipe, int sampleRate);

// Plays the samples `pitch` times faster (higher and shorter above 1), by linear interpolation.
// The pitch is clamped to [kMinPitch, kMaxPitch]; a pitch that is not a number counts as 1.
std::vector<int16_t> ResampleForPitch(std::span<const int16_t> samples, float pitch);

// Every effect of a list of recipes, synthesized once; a sound is its recipe's index.
class SoundBank {
 public:
  explicit SoundBank(const std::vector<SoundRecipe>& recipes, int sampleRate = kSoundSampleRate);

  const std::vector<int16_t>& Samples(int sound) const { return samples_[static_cast<size_t>(sound)]; }
  int Count() const { return static_cast<int>(samples_.size()); }
  int SampleRate() const { return sampleRate_; }

 private:
  int sampleRate_;
  std::vector<std::vector<int16_t>> samples_;
};

}  // namespace qor::engine
