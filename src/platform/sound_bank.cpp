#include "platform/sound_bank.h"

#include <algorithm>
#include <cmath>

namespace qor::engine {
namespace {

constexpr double kTwoPi = 6.283185307179586;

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

struct Recipe {
  std::vector<Tone> tones;
  double peak = 0.75;  // loudest sample as a fraction of full scale; headroom keeps mixes clean
};

// Note frequencies of the equal-tempered scale used below.
constexpr double kC4 = 261.63, kEb4 = 311.13, kG4 = 392.00, kG3 = 196.00;
constexpr double kC5 = 523.25, kE5 = 659.26, kG5 = 783.99, kB5 = 987.77;
constexpr double kC6 = 1046.50, kE6 = 1318.51, kC7 = 2093.00;

Recipe ClickRecipe() {
  return {{
              {.length = 0.035, .frequency = 1500, .glideTo = 900, .attack = 0.001, .decay = 0.008},
              {.length = 0.02, .attack = 0.0005, .decay = 0.004, .level = 0.35, .sine = 0, .noise = 1,
               .noiseTone = 0.5},
          },
          0.5};
}

Recipe HitRecipe() {
  return {{
      {.length = 0.18, .frequency = 160, .glideTo = 55, .attack = 0.002, .decay = 0.05},
      {.length = 0.09, .attack = 0.001, .decay = 0.025, .level = 0.7, .sine = 0, .noise = 1,
       .noiseTone = 0.25},
      {.length = 0.12, .frequency = 95, .glideTo = 70, .attack = 0.002, .decay = 0.03, .level = 0.25,
       .sine = 0, .square = 1},
  }};
}

Recipe BowRecipe() {
  return {{
      // The string's twang, bending down as it settles.
      {.length = 0.28, .frequency = 240, .glideTo = 200, .attack = 0.002, .decay = 0.07, .level = 0.8,
       .sine = 0.3, .triangle = 0.7},
      {.length = 0.06, .frequency = 480, .attack = 0.001, .decay = 0.015, .level = 0.3},
      // The arrow's whoosh swells after the release.
      {.start = 0.01, .length = 0.26, .attack = 0.06, .decay = 0.08, .level = 0.45, .sine = 0, .noise = 1,
       .noiseTone = 0.12},
  }};
}

Recipe CoinRecipe() {
  return {{
              {.length = 0.09, .frequency = kB5, .attack = 0.002, .decay = 0.06, .release = 0.015,
               .sine = 0.7, .square = 0.3},
              {.start = 0.075, .length = 0.4, .frequency = kE6, .attack = 0.002, .decay = 0.14,
               .release = 0.05, .sine = 0.7, .square = 0.3},
          },
          0.6};
}

// A rising major arpeggio that lands on a held octave with a little shimmer.
Recipe VictoryRecipe() {
  Recipe recipe;
  const double notes[] = {kC5, kE5, kG5};
  for (int i = 0; i < 3; ++i) {
    recipe.tones.push_back({.start = 0.1 * i, .length = 0.3, .frequency = notes[i], .decay = 0.12,
                            .release = 0.05, .sine = 0.6, .square = 0.15, .triangle = 0.4});
  }
  recipe.tones.push_back({.start = 0.3, .length = 0.75, .frequency = kC6, .decay = 0.4, .release = 0.2,
                          .sine = 0.6, .square = 0.15, .triangle = 0.4, .vibratoHz = 5.5,
                          .vibratoDepth = 0.004});
  recipe.tones.push_back({.start = 0.3, .length = 0.5, .frequency = kC7, .decay = 0.15, .release = 0.1,
                          .level = 0.15});
  return recipe;
}

// A falling minor arpeggio that sinks a little further on its last, long note.
Recipe DefeatRecipe() {
  Recipe recipe;
  const double notes[] = {kG4, kEb4, kC4};
  for (int i = 0; i < 3; ++i) {
    recipe.tones.push_back({.start = 0.2 * i, .length = 0.35, .frequency = notes[i], .attack = 0.006,
                            .decay = 0.18, .release = 0.08, .sine = 0.4, .square = 0.1, .triangle = 0.6});
  }
  recipe.tones.push_back({.start = 0.6, .length = 0.9, .frequency = kG3, .glideTo = kG3 * 0.94,
                          .attack = 0.01, .decay = 0.45, .release = 0.3, .sine = 0.4, .square = 0.1,
                          .triangle = 0.6, .vibratoHz = 4, .vibratoDepth = 0.006});
  return recipe;
}

Recipe RecipeFor(SoundId id) {
  switch (id) {
    case SoundId::Click: return ClickRecipe();
    case SoundId::Hit: return HitRecipe();
    case SoundId::Bow: return BowRecipe();
    case SoundId::Coin: return CoinRecipe();
    case SoundId::Victory: return VictoryRecipe();
    case SoundId::Defeat: return DefeatRecipe();
  }
  return {};
}

// Small deterministic noise source, so every start-up makes the same sounds.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_ = 0x9E3779B9u;
};

void AddTone(const Tone& tone, int sampleRate, Noise& noise, std::vector<double>& mix) {
  const auto first = static_cast<size_t>(std::lround(tone.start * sampleRate));
  const auto count = static_cast<size_t>(std::lround(tone.length * sampleRate));
  const double endFrequency = tone.glideTo > 0 ? tone.glideTo : tone.frequency;
  double phase = 0;
  double filtered = 0;
  for (size_t n = 0; n < count && first + n < mix.size(); ++n) {
    const double t = static_cast<double>(n) / sampleRate;
    const double progress = t / tone.length;
    double frequency = tone.frequency * std::pow(endFrequency / tone.frequency, progress);
    frequency *= 1.0 + tone.vibratoDepth * std::sin(kTwoPi * tone.vibratoHz * t);
    phase += kTwoPi * frequency / sampleRate;

    const double s = std::sin(phase);
    double wave = tone.sine * s;
    // A squashed sine: square-ish body without the harsh aliasing of a true square.
    wave += tone.square * std::tanh(4.0 * s) / std::tanh(4.0);
    wave += tone.triangle * (2.0 / (kTwoPi / 2.0)) * std::asin(s);
    if (tone.noise > 0) {
      filtered += tone.noiseTone * (noise.Next() - filtered);
      wave += tone.noise * filtered;
    }

    double envelope = t < tone.attack ? t / tone.attack : std::exp(-(t - tone.attack) / tone.decay);
    envelope *= std::min(1.0, (tone.length - t) / tone.release);
    mix[first + n] += tone.level * envelope * wave;
  }
}

}  // namespace

std::string_view SoundName(SoundId id) {
  switch (id) {
    case SoundId::Click: return "click";
    case SoundId::Hit: return "hit";
    case SoundId::Bow: return "bow";
    case SoundId::Coin: return "coin";
    case SoundId::Victory: return "victory";
    case SoundId::Defeat: return "defeat";
  }
  return "";
}

std::optional<SoundId> FindSound(std::string_view name) {
  for (SoundId id : kAllSounds) {
    if (SoundName(id) == name) return id;
  }
  return std::nullopt;
}

VoiceLimit VoiceLimitFor(SoundId id) {
  switch (id) {
    case SoundId::Click: return {2, VoiceSteal::Oldest};
    case SoundId::Hit: return {6, VoiceSteal::Quietest};
    case SoundId::Bow: return {4, VoiceSteal::Quietest};
    case SoundId::Coin: return {3, VoiceSteal::Oldest};
    case SoundId::Victory:
    case SoundId::Defeat: return {1, VoiceSteal::Oldest};
  }
  return {};
}

std::vector<int16_t> SynthesizeSound(SoundId id, int sampleRate) {
  const Recipe recipe = RecipeFor(id);
  double end = 0;
  for (const Tone& tone : recipe.tones) end = std::max(end, tone.start + tone.length);
  std::vector<double> mix(static_cast<size_t>(std::lround(end * sampleRate)), 0.0);
  Noise noise;
  for (const Tone& tone : recipe.tones) AddTone(tone, sampleRate, noise, mix);

  double loudest = 0;
  for (double v : mix) loudest = std::max(loudest, std::abs(v));
  const double gain = loudest > 0 ? recipe.peak * 32767.0 / loudest : 0.0;
  std::vector<int16_t> samples(mix.size());
  std::transform(mix.begin(), mix.end(), samples.begin(),
                 [gain](double v) { return static_cast<int16_t>(std::lround(v * gain)); });
  return samples;
}

std::vector<int16_t> ResampleForPitch(std::span<const int16_t> samples, float pitch) {
  if (std::isnan(pitch)) pitch = 1.0f;
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  if (samples.empty()) return {};
  if (pitch == 1.0f) return {samples.begin(), samples.end()};
  const auto count = static_cast<size_t>(std::max<long>(1, std::lround(samples.size() / pitch)));
  std::vector<int16_t> out(count);
  const size_t last = samples.size() - 1;
  for (size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * pitch;
    const auto left = std::min(static_cast<size_t>(at), last);
    const size_t right = std::min(left + 1, last);
    const double frac = at - static_cast<double>(left);
    out[i] = static_cast<int16_t>(std::lround(samples[left] + (samples[right] - samples[left]) * std::min(frac, 1.0)));
  }
  return out;
}

SoundBank::SoundBank(int sampleRate) : sampleRate_(sampleRate) {
  for (SoundId id : kAllSounds) samples_[static_cast<size_t>(id)] = SynthesizeSound(id, sampleRate);
}

}  // namespace qor::engine
