#pragma once
// Music made in code: parts written as steps on a grid, each played by a small instrument, and
// rendered as one loop that joins end to start without a seam (a note still ringing at the end
// rings on into the start). A few bars make a track; nothing is loaded from a file.
//
// A part's steps are tokens separated by spaces: a note ("C4", "F#3", "Bb2"), several notes
// sounded together ("C4+E4+G4"), "x" for an instrument with a fixed pitch (a drum), "-" holding
// the note before for one more step, "." resting; "|" between bars is ignored. A part shorter than
// the longest one repeats to fill the loop.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qor::engine {

struct Instrument {
  double sine = 1, square = 0, triangle = 0, noise = 0;  // waveform weights, mixed
  bool brightNoise = false;   // the noise with its lows taken out (a hat), not its highs (a snare)
  double noiseTone = 0.3;     // 0..1, how much of the noise's other end is kept
  double attack = 0.005;      // seconds of the linear rise
  double decay = 0.2;         // time constant of the fall to the sustain level, seconds
  double sustain = 0.5;       // 0..1 of the peak, held while the note is held
  double release = 0.05;      // seconds of the linear fade after the note ends
  double fixedHz = 0;         // > 0: every note sounds at this frequency (drums)
  double dropFrom = 1;        // the pitch starts this many times higher and falls to the note
  double dropSeconds = 0.04;  // time constant of that fall
  double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the frequency
};

struct LoopPart {
  Instrument instrument;
  std::string_view steps;
  double level = 1;
};

struct LoopScore {
  double beatsPerMinute = 120;
  int stepsPerBeat = 2;
  std::vector<LoopPart> parts;
  double peak = 0.7;  // loudest sample as a fraction of full scale
};

// The frequency of a note name ("A4" is 440 Hz), or none when the text is not one.
std::optional<double> NoteFrequency(std::string_view note);

// The loop as mono samples; its length is a whole number of steps of a whole number of samples.
std::vector<int16_t> RenderLoop(const LoopScore& score, int sampleRate);
// Samples per step of the score at the rate.
int64_t StepSamples(const LoopScore& score, int sampleRate);

}  // namespace qor::engine
