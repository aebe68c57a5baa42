/*
 * Holds two pieces of music as text scores and turns a track name into samples. MusicScore picks
 * the score by name, and SynthesizeMusic hands it to the engine's loop renderer at the caller's
 * sample rate. Both scores draw on one set of constant instruments, so a change to an instrument
 * can be heard in each track that uses it.
 */
#include "content/game_music.h"

namespace Qor::Content {

using qor::engine::Instrument;
using qor::engine::LoopScore;

namespace {

// The instruments both tracks play.
constexpr Instrument kBell{.sine = 0.7, .triangle = 0.4, .attack = 0.004, .decay = 0.25, .sustain = 0.25, .release = 0.08,
                           .vibratoHz = 5, .vibratoDepth = 0.003};
constexpr Instrument kLead{.sine = 0.4, .square = 0.5, .attack = 0.006, .decay = 0.18, .sustain = 0.45, .release = 0.05,
                           .vibratoHz = 5.5, .vibratoDepth = 0.004};
// The slow attack lets chords swell in, where the other instruments start almost at once.
constexpr Instrument kPad{.sine = 0.5, .triangle = 0.6, .attack = 0.12, .decay = 0.8, .sustain = 0.6, .release = 0.3};
constexpr Instrument kBass{.sine = 0.6, .triangle = 0.6, .attack = 0.004, .decay = 0.15, .sustain = 0.55, .release = 0.04};
// With sustain at 0 a drum dies away after its decay, however long its step lasts. The fixed pitch
// frees it from note names, which is why its patterns are written with x.
constexpr Instrument kKick{.sine = 1, .attack = 0.001, .decay = 0.09, .sustain = 0, .release = 0.02, .fixedHz = 52,
                           .dropFrom = 3, .dropSeconds = 0.03};
constexpr Instrument kSnare{.sine = 0.35, .noise = 0.9, .noiseTone = 0.45, .attack = 0.001, .decay = 0.07, .sustain = 0,
                            .release = 0.03, .fixedHz = 190};
constexpr Instrument kHat{.sine = 0, .noise = 1, .brightNoise = true, .noiseTone = 0.5, .attack = 0.0005, .decay = 0.018,
                          .sustain = 0, .release = 0.01, .fixedHz = 1};

// C, A minor, F, G: four bars of easy eighth notes.
LoopScore MenuScore() {
  // Two steps a beat make a step an eighth note, and a bar is 8 steps. The melody, pad and bass
  // have 32 steps each, 16 beats, or about 9.2 seconds at 104 beats a minute. Kick and hat are
  // written as a single bar.
  return {.beatsPerMinute = 104,
          .stepsPerBeat = 2,
          .parts = {
              {kBell, "E5 . G5 . A5 G5 E5 . | C5 . E5 . D5 C5 A4 . | F5 . A5 . G5 F5 D5 . | G5 . F5 . E5 . D5 .", 0.4},
              {kPad, "C4+E4+G4 - - - - - - - | A3+C4+E4 - - - - - - - | F3+A3+C4 - - - - - - - | G3+B3+D4 - - - - - - -",
               0.16},
              {kBass, "C3 . . C3 G2 . . . | A2 . . A2 E2 . . . | F2 . . F2 C3 . . . | G2 . . G2 D3 . . .", 0.45},
              {kKick, "x . . . x . . .", 0.5},
              {kHat, ". . x . . . x .", 0.1},
          },
          .peak = 0.7};
}

// A minor, F, C, G at a march: the bass drives eighths, the drums keep it moving.
LoopScore BattleScore() {
  // Again 32 steps for the pitched parts, but about 7.3 seconds at 132 beats a minute. The kick
  // has 16 steps, and snare and hat 8; both divide 32, which a changed pattern should keep to stay
  // in line with the bars.
  return {.beatsPerMinute = 132,
          .stepsPerBeat = 2,
          .parts = {
              {kLead, "A4 . C5 . E5 . C5 E5 | F5 . E5 . C5 . A4 . | G4 . C5 . E5 . G5 . | G5 - F5 - E5 - D5 -", 0.32},
              {kPad, "A3+C4+E4 - - - - - - - | F3+A3+C4 - - - - - - - | C4+E4+G4 - - - - - - - | G3+B3+D4 - - - - - - -",
               0.12},
              {kBass, "A2 A2 A3 A2 A2 A2 A3 A2 | F2 F2 F3 F2 F2 F2 F3 F2 | C3 C3 C4 C3 C3 C3 C4 C3 | G2 G2 G3 G2 G2 G2 G3 G2",
               0.42},
              {kKick, "x . . . x . . . | x . . . x . . x", 0.6},
              {kSnare, ". . x . . . x .", 0.35},
              {kHat, "x x x x x x x x", 0.09},
          },
          .peak = 0.7};
}

}  // namespace

// Names are compared by their content. Any other name gives a default score.
LoopScore MusicScore(std::string_view name) {
  if (name == MusicTracks::kMenu) return MenuScore();
  if (name == MusicTracks::kBattle) return BattleScore();
  return {};
}

// An unknown name is not refused here: the renderer is given the score without parts.
std::vector<int16_t> SynthesizeMusic(std::string_view name, int sampleRate) {
  return qor::engine::RenderLoop(MusicScore(name), sampleRate);
}

}  // namespace Qor::Content
