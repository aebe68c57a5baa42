/*
 * Holds the last requested music, duck and mute plus a play tally per effect name in one shared
 * State, and forwards requests to the backend when one is set. State is written before the backend
 * is called, so the getters answer the same with or without one. Music, duck and mute requests
 * that repeat the held value stop early, while PlaySound forwards each request.
 */
#include "platform/audio.h"

#include <algorithm>

#include "platform/engine.h"

namespace qor::engine {
namespace {

struct State {
  AudioBackend* backend = nullptr;
  std::string music;
  bool ducked = false;
  bool muted = false;
  std::vector<Audio::SoundCount> counts;  // a handful of names: a short list beats a map
};

State& Current() {
  static State state;
  return state;
}

}  // namespace

double Audio::Now() {
  Engine* engine = Engine::CurrentOrNull();
  // With no engine running, requests are stamped 0.
  return engine ? engine->GetTime().time : 0.0;
}

void Audio::PlaySound(std::string_view name, float pitch, float volume) {
  State& state = Current();
  auto it =
      std::find_if(state.counts.begin(), state.counts.end(), [name](const SoundCount& c) { return c.name == name; });
  if (it == state.counts.end()) {
    state.counts.push_back({std::string(name), 1});
  } else {
    ++it->plays;
  }
  if (state.backend) state.backend->PlaySound(name, pitch, volume, Now());
}

void Audio::PlayMusic(std::string_view name, double fadeSeconds) {
  State& state = Current();
  // A repeated name returns before the fade is looked at, so a new fadeSeconds alone has no
  // effect.
  if (state.music == name) return;
  state.music = name;
  if (state.backend) state.backend->PlayMusic(name, fadeSeconds, Now());
}

const std::string& Audio::Music() { return Current().music; }

void Audio::SetMusicDucked(bool ducked) {
  State& state = Current();
  if (state.ducked == ducked) return;
  state.ducked = ducked;
  if (state.backend) state.backend->SetMusicDucked(ducked, Now());
}

bool Audio::MusicDucked() { return Current().ducked; }

void Audio::SetMuted(bool muted) {
  State& state = Current();
  if (state.muted == muted) return;
  state.muted = muted;
  if (state.backend) state.backend->SetMuted(muted, Now());
}

bool Audio::Muted() { return Current().muted; }

int Audio::PlayCount(std::string_view name) {
  for (const SoundCount& c : Current().counts) {
    if (c.name == name) return c.plays;
  }
  return 0;
}

// The span views the live vector: a first play of a new name may reallocate it, so don't hold it
// across PlaySound.
std::span<const Audio::SoundCount> Audio::PlayCounts() { return Current().counts; }

void Audio::SetBackend(AudioBackend* backend) {
  State& state = Current();
  state.backend = backend;
  if (!backend) return;
  // One timestamp for all three calls puts the replayed state at the same moment. Effects
  // requested earlier are not replayed.
  const double now = Now();
  backend->SetMuted(state.muted, now);
  backend->SetMusicDucked(state.ducked, now);
  backend->PlayMusic(state.music, kMusicFadeSeconds, now);
}

AudioBackend* Audio::Backend() { return Current().backend; }

void Audio::ResetForNewProcess() {
  State& state = Current();
  state.counts.clear();
  // What a new process starts with; a backend that stays plugged in follows.
  SetMuted(false);
  SetMusicDucked(false);
  PlayMusic("", 0.0);
}

}  // namespace qor::engine
