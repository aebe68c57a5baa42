/*
 * Renders a score written as text into a loop of 16-bit samples. ParseSteps turns each part into
 * grid steps, RenderLoop works out how long each note is held, and AddNote adds its waveform to
 * one shared buffer of doubles, wrapping at the end. Only when all notes are in is the buffer
 * scaled to the wanted peak, so part levels matter relative to each other. One noise source runs
 * through all the notes, so their order affects the result.
 */
#include "platform/music_synth.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/math.h"
#include "platform/synth_noise.h"

namespace qor::engine {
namespace {


struct Step {
  std::vector<double> frequencies;  // empty: a rest, or a hold when `hold`
  bool hold = false;
};

// Each token but "|" yields one step, even an unreadable one, which becomes a rest, so later notes
// keep their place. "C4 - | ." gives three steps: note, hold, rest.
std::vector<Step> ParseSteps(std::string_view text) {
  std::vector<Step> steps;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view token = text.substr(at, end - at);
    at = end;
    if (token.empty() || token == "|") continue;
    Step step;
    if (token == "-") {
      step.hold = true;
    } else if (token == "x") {
      step.frequencies.push_back(0);  // the instrument's own pitch
    } else if (token != ".") {
      for (size_t from = 0; from <= token.size();) {
        // Without a further '+' the name runs to the end of the token, and from then passes its
        // size, which ends the loop.
        const size_t plus = std::min(token.find('+', from), token.size());
        if (auto f = NoteFrequency(token.substr(from, plus - from))) step.frequencies.push_back(*f);
        from = plus + 1;
      }
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// Adds one note, `held` seconds long plus its release, at `first`, wrapping round the loop.
void AddNote(const Instrument& in, double frequency, double held, double level, size_t first, int rate, SynthNoise& noise,
             std::vector<double>& loop) {
  if (in.fixedHz > 0) frequency = in.fixedHz;
  const double length = held + in.release;
  const auto count = static_cast<size_t>(std::lround(length * rate));
  double phase = 0, lowNoise = 0;
  for (size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    double f = frequency * (1.0 + (in.dropFrom - 1.0) * std::exp(-t / in.dropSeconds));
    f *= 1.0 + in.vibratoDepth * std::sin(kTwoPi * in.vibratoHz * t);
    // Summing the phase keeps the wave continuous while the drop and vibrato change the frequency.
    phase += kTwoPi * f / rate;
    const double s = std::sin(phase);
    double wave = in.sine * s;
    if (in.square > 0) wave += in.square * std::tanh(4.0 * s) / std::tanh(4.0);  // square-ish, not harsh
    if (in.triangle > 0) wave += in.triangle * (2.0 / (kTwoPi / 2.0)) * std::asin(s);
    if (in.noise > 0) {
      const double white = noise.Next();
      lowNoise += (in.brightNoise ? 0.5 : in.noiseTone) * (white - lowNoise);
      wave += in.noise * (in.brightNoise ? (white - lowNoise) * (0.5 + in.noiseTone) : lowNoise);
    }
    // Rises to 1, then falls towards sustain. An attack of 0 skips the division, but decay must be
    // above zero.
    double envelope =
        t < in.attack ? t / in.attack : in.sustain + (1.0 - in.sustain) * std::exp(-(t - in.attack) / in.decay);
    if (t > held) envelope *= std::max(0.0, 1.0 - (t - held) / in.release);
    loop[(first + n) % loop.size()] += level * envelope * wave;
  }
}

}  // namespace

std::optional<double> NoteFrequency(std::string_view note) {
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return std::nullopt;
  int semitone = kSemitones[note[0] - 'A'];
  size_t at = 1;
  if (note[at] == '#') {
    ++semitone;
    ++at;
  } else if (note[at] == 'b') {
    --semitone;
    ++at;
  }
  if (at + 1 != note.size() || note[at] < '0' || note[at] > '8') return std::nullopt;
  const int midi = 12 * (note[at] - '0' + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

int64_t StepSamples(const LoopScore& score, int sampleRate) {
  return std::max<int64_t>(1,
                           std::llround(sampleRate * 60.0 / (score.beatsPerMinute * std::max(1, score.stepsPerBeat))));
}

std::vector<int16_t> RenderLoop(const LoopScore& score, int sampleRate) {
  std::vector<std::vector<Step>> parts;
  size_t steps = 0;
  for (const LoopPart& part : score.parts) {
    parts.push_back(ParseSteps(part.steps));
    steps = std::max(steps, parts.back().size());
  }
  const int64_t stepSamples = StepSamples(score, sampleRate);
  // Taken from the rounded step, not the tempo, so note lengths match the grid: 5512.5 samples
  // become 5513.
  const double stepSeconds = static_cast<double>(stepSamples) / sampleRate;
  std::vector<double> loop(steps * static_cast<size_t>(stepSamples), 0.0);
  if (loop.empty()) return {};

  SynthNoise noise(0x2545F491u);
  for (size_t p = 0; p < parts.size(); ++p) {
    const std::vector<Step>& part = parts[p];
    if (part.empty()) continue;
    for (size_t i = 0; i < steps; ++i) {
      const Step& step = part[i % part.size()];
      if (step.frequencies.empty()) continue;
      // Holds extend the note up to the loop's end at most; past that only its release wraps
      // round. Holds with no note before them add nothing.
      size_t held = 1;
      while (i + held < steps && part[(i + held) % part.size()].hold) ++held;
      for (double f : step.frequencies) {
        AddNote(score.parts[p].instrument, f, static_cast<double>(held) * stepSeconds, score.parts[p].level,
                i * static_cast<size_t>(stepSamples), sampleRate, noise, loop);
      }
    }
  }

  double loudest = 0;
  for (double v : loop) loudest = std::max(loudest, std::abs(v));
  // Puts the loudest sample at the peak, 0.7 giving 22937; a silent loop avoids dividing by zero.
  const double gain = loudest > 0 ? score.peak * 32767.0 / loudest : 0.0;
  std::vector<int16_t> out(loop.size());
  std::transform(loop.begin(), loop.end(), out.begin(),
                 [gain](double v) { return static_cast<int16_t>(std::lround(v * gain)); });
  return out;
}

}  // namespace qor::engine
