/*
 * Turns recipes into 16-bit samples. An effect's voices are summed as doubles in one buffer and
 * scaled once at the end, so tone levels matter only relative to each other. The bank does this
 * for its whole list on construction; pitch changes work separately, on finished samples.
 */
#include "platform/sound_bank.h"

#include <algorithm>
#include <cmath>

#include "platform/math.h"
#include "platform/synth_noise.h"

namespace qor::engine {
namespace {


// Adds one voice on top of what `mix` holds, dropping samples past its end. The frequency must be
// above zero, since the glide divides by it.
void AddTone(const Tone& tone, int sampleRate, SynthNoise& noise, std::vector<double>& mix) {
  const auto first = static_cast<size_t>(std::lround(tone.start * sampleRate));
  const auto count = static_cast<size_t>(std::lround(tone.length * sampleRate));
  const double endFrequency = tone.glideTo > 0 ? tone.glideTo : tone.frequency;
  double phase = 0;
  double filtered = 0;
  for (size_t n = 0; n < count && first + n < mix.size(); ++n) {
    const double t = static_cast<double>(n) / sampleRate;
    const double progress = t / tone.length;
    // Equal times give equal ratios: 440 to 880 Hz passes 622 Hz halfway.
    double frequency = tone.frequency * std::pow(endFrequency / tone.frequency, progress);
    frequency *= 1.0 + tone.vibratoDepth * std::sin(kTwoPi * tone.vibratoHz * t);
    // Accumulated rather than computed from `t`, so the wave stays continuous while the frequency
    // moves.
    phase += kTwoPi * frequency / sampleRate;

    const double s = std::sin(phase);
    double wave = tone.sine * s;
    // A squashed sine: square-ish body without the harsh aliasing of a true square.
    wave += tone.square * std::tanh(4.0 * s) / std::tanh(4.0);
    // `asin` spans plus or minus pi/2; the factor 2/pi brings that to 1.
    wave += tone.triangle * (2.0 / (kTwoPi / 2.0)) * std::asin(s);
    if (tone.noise > 0) {
      filtered += tone.noiseTone * (noise.Next() - filtered);
      wave += tone.noise * filtered;
    }

    // Both branches meet at 1 when the attack ends; a zero attack never reaches the division.
    double envelope = t < tone.attack ? t / tone.attack : std::exp(-(t - tone.attack) / tone.decay);
    envelope *= std::min(1.0, (tone.length - t) / tone.release);
    mix[first + n] += tone.level * envelope * wave;
  }
}

}  // namespace

std::vector<int16_t> SynthesizeSound(const SoundRecipe& recipe, int sampleRate) {
  double end = 0;
  for (const Tone& tone : recipe.tones) end = std::max(end, tone.start + tone.length);
  std::vector<double> mix(static_cast<size_t>(std::lround(end * sampleRate)), 0.0);
  // One generator serves all voices in turn, so reordering noisy tones changes the sound.
  SynthNoise noise(0x9E3779B9u);
  for (const Tone& tone : recipe.tones) AddTone(tone, sampleRate, noise, mix);

  double loudest = 0;
  for (double v : mix) loudest = std::max(loudest, std::abs(v));
  // A peak of 0.75 puts the loudest sample at 24575; above 1 it would not fit 16 bits. Silence
  // keeps gain 0.
  const double gain = loudest > 0 ? recipe.peak * 32767.0 / loudest : 0.0;
  std::vector<int16_t> samples(mix.size());
  std::transform(mix.begin(), mix.end(), samples.begin(),
                 [gain](double v) { return static_cast<int16_t>(std::lround(v * gain)); });
  return samples;
}

std::vector<int16_t> ResampleForPitch(std::span<const int16_t> samples, float pitch) {
  // Must precede the clamp, which lets NaN through.
  if (std::isnan(pitch)) pitch = 1.0f;
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  if (samples.empty()) return {};
  if (pitch == 1.0f) return {samples.begin(), samples.end()};
  const auto count = static_cast<size_t>(std::max<long>(1, std::lround(samples.size() / pitch)));
  std::vector<int16_t> out(count);
  const size_t last = samples.size() - 1;
  for (size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * pitch;
    // Rounding can put `at` past the end: 3 samples at pitch 0.25 give 12, the last at 2.75, which
    // holds sample 2.
    const auto left = std::min(static_cast<size_t>(at), last);
    const size_t right = std::min(left + 1, last);
    const double frac = at - static_cast<double>(left);
    out[i] = static_cast<int16_t>(std::lround(samples[left] + (samples[right] - samples[left]) * std::min(frac, 1.0)));
  }
  return out;
}

SoundBank::SoundBank(const std::vector<SoundRecipe>& recipes, int sampleRate) : sampleRate_(sampleRate) {
  samples_.reserve(recipes.size());
  for (const SoundRecipe& recipe : recipes) samples_.push_back(SynthesizeSound(recipe, sampleRate));
}

}  // namespace qor::engine
