/*
 * Turns requests stamped in game seconds into mixer calls placed on samples, looking names up in
 * the lists that AddSound and AddMusic fill. Pump then renders whatever is due and passes the same
 * block to each sink.
 */
#include "platform/audio_output.h"

#include <algorithm>
#include <cmath>

namespace qor::engine {

AudioOutput::AudioOutput(const MixerOptions& options) : mixer_(options) {
  // Room for a quarter second, 5512 samples at 22050 Hz, so ordinary frames don't reallocate.
  block_.reserve(static_cast<size_t>(mixer_.SampleRate()) / 4);
}

void AudioOutput::AddSound(std::string name, std::span<const int16_t> samples, VoiceLimit limit) {
  sounds_.push_back({std::move(name), mixer_.AddClip(samples, limit)});
}

void AudioOutput::AddMusic(std::string name, std::span<const int16_t> loop, float gain) {
  musics_.push_back({std::move(name), mixer_.AddMusic(loop, gain)});
}

void AudioOutput::AddSink(AudioSink& sink) { sinks_.push_back(&sink); }

const AudioOutput::Named* AudioOutput::Find(const std::vector<Named>& list, std::string_view name) {
  auto it = std::find_if(list.begin(), list.end(), [name](const Named& n) { return n.name == name; });
  return it == list.end() ? nullptr : &*it;
}

int64_t AudioOutput::SampleAt(double seconds) const {
  // A time that is not finite has no sample, so the request lands at the current mix position.
  if (!std::isfinite(seconds)) return mixer_.Position();
  return originSample_ + mixer_.SamplesAt(seconds - originTime_);
}

void AudioOutput::PlaySound(std::string_view name, float pitch, float volume, double at) {
  if (const Named* sound = Find(sounds_, name)) mixer_.Play(sound->id, volume, pitch, SampleAt(at));
}

void AudioOutput::PlayMusic(std::string_view name, double fadeSeconds, double at) {
  // An unknown name is no music at all rather than the last one going on.
  const Named* music = Find(musics_, name);
  mixer_.PlayMusic(music ? std::optional<int>(music->id) : std::nullopt, fadeSeconds, SampleAt(at));
}

void AudioOutput::SetMusicDucked(bool ducked, double at) { mixer_.SetMusicDucked(ducked, SampleAt(at)); }

void AudioOutput::SetMuted(bool muted, double at) { mixer_.SetMuted(muted, SampleAt(at)); }

bool AudioOutput::Pump(double now) {
  if (!std::isfinite(now)) return true;
  // Rebasing keeps output continuous: with 220500 samples mixed at 22050 Hz and time back at 0,
  // time 0 becomes sample 220500 and nothing is due yet.
  if (now < lastTime_) {
    originTime_ = now;
    originSample_ = mixer_.Position();
  }
  lastTime_ = now;
  // Measured from the mixer's position, not the last frame's time, so rounding does not add up.
  const int64_t due = SampleAt(now) - mixer_.Position();
  if (due <= 0) return true;
  block_.resize(static_cast<size_t>(due));
  mixer_.Render(block_);
  bool ok = true;
  // Write comes before ok in the && so that one sink's refusal doesn't keep the block from the
  // others.
  for (AudioSink* sink : sinks_) ok = sink->Write(block_) && ok;
  return ok;
}

}  // namespace qor::engine
