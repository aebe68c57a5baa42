// What the speaker's mix costs: a second of a loud fight (every voice busy, at many pitches,
// limits stealing, the limiter working) with the battle music under it, mixed in frame-sized
// blocks as the window does.

#include <benchmark/benchmark.h>

#include <vector>

#include "content/game_music.h"
#include "content/game_sounds.h"
#include "platform/mixer.h"
#include "platform/sound_bank.h"

namespace {

using qor::engine::Mixer;

void MixFightSecond(benchmark::State& state) {
  const qor::engine::SoundBank bank(Qor::Content::SoundRecipes());
  Mixer mixer;
  std::vector<Mixer::ClipId> clips;
  for (int id = 0; id < bank.Count(); ++id) {
    clips.push_back(mixer.AddClip(bank.Samples(id), Qor::Content::VoiceLimitFor(id)));
  }
  mixer.PlayMusic(mixer.AddMusic(Qor::Content::SynthesizeMusic("battle", mixer.SampleRate())), 0, 0);
  std::vector<int16_t> block(static_cast<size_t>(mixer.SampleRate() / 60));
  int request = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < 60; ++frame) {
      // Six requests a frame: far more than a fight asks, so every limit is at work.
      for (int i = 0; i < 6; ++i, ++request) {
        mixer.Play(clips[static_cast<size_t>(request % 4)], 0.5f + 0.05f * static_cast<float>(request % 10),
                   0.8f + 0.04f * static_cast<float>(request % 11), mixer.Position() + 200 + 30 * i);
      }
      mixer.Render(block);
      benchmark::DoNotOptimize(block.data());
    }
  }
  state.counters["voices"] = mixer.VoicesPlaying();
}
BENCHMARK(MixFightSecond)->Unit(benchmark::kMillisecond);

}  // namespace
