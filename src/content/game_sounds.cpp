/*
 * Describes each sound effect as a list of synthesizer tones and looks effects up by name or
 * index. One function per effect returns its recipe, layering tones or staggering them by start
 * time, and SoundRecipes gathers them. FindSound turns a name into the index that also selects the
 * recipe and the voice limit, so kSoundNames, the list in SoundRecipes and kVoiceLimits must keep
 * the same order.
 */
#include "content/game_sounds.h"

namespace Qor::Content {

using qor::engine::SoundRecipe;
using qor::engine::VoiceLimit;
using qor::engine::VoiceSteal;

namespace {

// Note frequencies of the equal-tempered scale used below.
constexpr double kC4 = 261.63, kEb4 = 311.13, kG4 = 392.00, kG3 = 196.00;
// An octave doubles the frequency: C4 at 261.63 gives C5 at 523.25, C6 at 1046.50 and C7 at
// 2093.00.
constexpr double kC5 = 523.25, kE5 = 659.26, kG5 = 783.99, kB5 = 987.77;
constexpr double kC6 = 1046.50, kE6 = 1318.51, kC7 = 2093.00;

// A short falling blip with a burst of noise on top. Fields left out of a tone keep their
// defaults, which is why a noise layer sets sine to 0 explicitly.
SoundRecipe ClickRecipe() {
  return {{
              {.length = 0.035, .frequency = 1500, .glideTo = 900, .attack = 0.001, .decay = 0.008},
              {.length = 0.02, .attack = 0.0005, .decay = 0.004, .level = 0.35, .sine = 0, .noise = 1,
               .noiseTone = 0.5},
          },
          0.5};
}

// Three layers of different length: the noise stops after 0.09 s and the square buzz after 0.12 s,
// leaving the low falling tone to finish alone at 0.18 s.
SoundRecipe HitRecipe() {
  return {{
      {.length = 0.18, .frequency = 160, .glideTo = 55, .attack = 0.002, .decay = 0.05},
      {.length = 0.09, .attack = 0.001, .decay = 0.025, .level = 0.7, .sine = 0, .noise = 1,
       .noiseTone = 0.25},
      {.length = 0.12, .frequency = 95, .glideTo = 70, .attack = 0.002, .decay = 0.03, .level = 0.25,
       .sine = 0, .square = 1},
  }};
}

SoundRecipe BowRecipe() {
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

// Two notes, the second higher. It starts at 0.075 s while the first lasts until 0.09 s, so they
// overlap by 0.015 s and no gap is heard between them.
SoundRecipe CoinRecipe() {
  return {{
              {.length = 0.09, .frequency = kB5, .attack = 0.002, .decay = 0.06, .release = 0.015,
               .sine = 0.7, .square = 0.3},
              {.start = 0.075, .length = 0.4, .frequency = kE6, .attack = 0.002, .decay = 0.14,
               .release = 0.05, .sine = 0.7, .square = 0.3},
          },
          0.6};
}

// A rising major arpeggio that lands on a held octave with a little shimmer.
SoundRecipe VictoryRecipe() {
  SoundRecipe recipe;
  const double notes[] = {kC5, kE5, kG5};
  // Notes start at 0, 0.1 and 0.2 s and last 0.3 s each, so they ring into one another. The held
  // C6 below starts at 0.3 s, the next step of the same rhythm; a change of the step has to move
  // it too.
  for (int i = 0; i < 3; ++i) {
    recipe.tones.push_back({.start = 0.1 * i, .length = 0.3, .frequency = notes[i], .decay = 0.12,
                            .release = 0.05, .sine = 0.6, .square = 0.15, .triangle = 0.4});
  }
  recipe.tones.push_back({.start = 0.3, .length = 0.75, .frequency = kC6, .decay = 0.4, .release = 0.2,
                          .sine = 0.6, .square = 0.15, .triangle = 0.4, .vibratoHz = 5.5,
                          .vibratoDepth = 0.004});
  // The shimmer: a quiet C7, an octave above the held note, which ends at 0.8 s while the C6 lasts
  // until 1.05 s.
  recipe.tones.push_back({.start = 0.3, .length = 0.5, .frequency = kC7, .decay = 0.15, .release = 0.1,
                          .level = 0.15});
  return recipe;
}

// A falling minor arpeggio that sinks a little further on its last, long note.
SoundRecipe DefeatRecipe() {
  SoundRecipe recipe;
  const double notes[] = {kG4, kEb4, kC4};
  // Steps of 0.2 s, twice as slow as the victory's; the last note follows on the next step, at 0.6
  // s.
  for (int i = 0; i < 3; ++i) {
    recipe.tones.push_back({.start = 0.2 * i, .length = 0.35, .frequency = notes[i], .attack = 0.006,
                            .decay = 0.18, .release = 0.08, .sine = 0.4, .square = 0.1, .triangle = 0.6});
  }
  // The glide ends at 196 * 0.94, about 184 Hz, roughly a semitone below where it began.
  recipe.tones.push_back({.start = 0.6, .length = 0.9, .frequency = kG3, .glideTo = kG3 * 0.94,
                          .attack = 0.01, .decay = 0.45, .release = 0.3, .sine = 0.4, .square = 0.1,
                          .triangle = 0.6, .vibratoHz = 4, .vibratoDepth = 0.006});
  return recipe;
}

// A fall: a falling groan over the thud of the body on the ground.
SoundRecipe DeathRecipe() {
  // The thud's two layers start at 0.18 s, while the groan still has 0.12 s to run, so the fall
  // and the landing blend.
  return {{
      {.length = 0.3, .frequency = 330, .glideTo = 120, .attack = 0.01, .decay = 0.12, .release = 0.06, .level = 0.7,
       .sine = 0.3, .square = 0.2, .triangle = 0.5, .vibratoHz = 9, .vibratoDepth = 0.02},
      {.start = 0.18, .length = 0.2, .frequency = 90, .glideTo = 45, .attack = 0.002, .decay = 0.07},
      {.start = 0.18, .length = 0.1, .attack = 0.001, .decay = 0.03, .level = 0.5, .sine = 0, .noise = 1,
       .noiseTone = 0.2},
  }};
}

// In the order of kSoundNames.
constexpr auto kVoiceLimits = std::to_array<VoiceLimit>({
    {2, VoiceSteal::Oldest},    // click
    {6, VoiceSteal::Quietest},  // hit
    {4, VoiceSteal::Quietest},  // bow
    {3, VoiceSteal::Oldest},    // coin
    {1, VoiceSteal::Oldest},    // victory
    {1, VoiceSteal::Oldest},    // defeat
    {3, VoiceSteal::Oldest},    // death: the newest fall is heard
});
// Checks the length only; the order of the rows has to be kept by hand.
static_assert(kVoiceLimits.size() == kSoundNames.size(), "a voice limit for every sound");

}  // namespace

// Compares names exactly, case included: "coin" gives 3, "Coin" gives nothing.
std::optional<int> FindSound(std::string_view name) {
  for (size_t i = 0; i < kSoundNames.size(); ++i)
    if (kSoundNames[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

// An index outside the table gives a default VoiceLimit. The range is tested as int, before the
// cast, since -1 as size_t would be a huge index.
VoiceLimit VoiceLimitFor(int sound) {
  if (sound < 0 || sound >= static_cast<int>(kVoiceLimits.size())) return {};
  return kVoiceLimits[static_cast<size_t>(sound)];
}

// Builds the recipes anew on each call. A new sound needs an entry here as well as a name and a
// voice limit, all at the same position.
std::vector<SoundRecipe> SoundRecipes() {
  // In the order of kSoundNames.
  return {ClickRecipe(), HitRecipe(), BowRecipe(), CoinRecipe(), VictoryRecipe(), DefeatRecipe(), DeathRecipe()};
}

}  // namespace Qor::Content
