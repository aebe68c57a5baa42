/*
 * Turns timed requests into mono 16-bit sound. Requests wait in one queue ordered by time; Render
 * applies those that are due, mixes up to the next one and passes each sample through the limiter
 * before converting it. Effects and music are summed in separate halves of one scratch buffer, so
 * ducking touches only the music while muting covers both. Ids are indexes into lists that only
 * grow, so they stay valid. Voices and streams live in fixed slots, where a negative id marks a
 * free one.
 */
#include "platform/mixer.h"

#include "platform/sound_bank.h"

#include <algorithm>
#include <cmath>

namespace qor::engine {
namespace {

constexpr size_t kBlockSamples = 256;   // mixed at a time: small enough to stay in the cache
constexpr size_t kEnvelopeWindow = 64;  // samples per step of a clip's loudness envelope
// Eight windows of 64 samples are 512 samples, about 23 ms at 22050 Hz, so a sound with a soft
// attack is not judged by its first quiet samples alone.
constexpr size_t kStartWindows = 8;     // the start of a clip that says how loud a new voice is
constexpr double kHalfPi = 1.5707963267948966;

float ToFloat(int16_t s) { return static_cast<float>(s) / 32768.0f; }

int16_t ToPcm(float x) { return static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f)); }

// Rounds to the nearest sample, and a negative time counts as zero: 0.005 s at 22050 Hz is 110.25,
// so 110.
int SamplesFor(double seconds, int rate) { return std::max(0, static_cast<int>(std::lround(seconds * rate))); }

// Moves value toward target by at most step.
float Approach(float value, float target, float step) {
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace

Mixer::Mixer(const MixerOptions& options)
    : options_(options),
      limiter_(SamplesFor(options.lookAheadSeconds, options.sampleRate) + 1,
               static_cast<float>(std::pow(10.0, options.ceilingDb / 20.0)), options.releaseSeconds,
               options.sampleRate) {
  // StartVoice relies on every limit being at least one: at zero it would look for a voice to
  // replace while none is playing.
  options_.maxVoices = std::max(1, options_.maxVoices);
  voices_.resize(static_cast<size_t>(options_.maxVoices) * 2);
  streams_.resize(3);
  pending_.reserve(64);
  block_.resize(kBlockSamples * 2);  // effects, then music
}

// The envelope keeps one peak per window, the last window possibly shorter: 150 samples give
// windows of 64, 64 and 22. Loudness can then look up a single value. An empty clip gets an id
// too, but StartVoice ignores it.
Mixer::ClipId Mixer::AddClip(std::span<const int16_t> samples, VoiceLimit limit) {
  Clip clip;
  clip.samples.resize(samples.size());
  std::transform(samples.begin(), samples.end(), clip.samples.begin(), ToFloat);
  for (size_t first = 0; first < clip.samples.size(); first += kEnvelopeWindow) {
    const size_t last = std::min(clip.samples.size(), first + kEnvelopeWindow);
    float peak = 0;
    for (size_t i = first; i < last; ++i) peak = std::max(peak, std::abs(clip.samples[i]));
    clip.envelope.push_back(peak);
  }
  for (size_t w = 0; w < std::min(kStartWindows, clip.envelope.size()); ++w) {
    clip.startPeak = std::max(clip.startPeak, clip.envelope[w]);
  }
  limit.maxVoices = std::max(1, limit.maxVoices);
  clip.limit = limit;
  clips_.push_back(std::move(clip));
  return static_cast<ClipId>(clips_.size() - 1);
}

Mixer::MusicId Mixer::AddMusic(std::span<const int16_t> loop, float gain) {
  Music music;
  music.loop.resize(loop.size());
  std::transform(loop.begin(), loop.end(), music.loop.begin(), ToFloat);
  // std::clamp passes a NaN straight through, so it is turned into silence first.
  music.gain = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
  musics_.push_back(std::move(music));
  return static_cast<MusicId>(musics_.size() - 1);
}

int64_t Mixer::SamplesAt(double seconds) const { return std::llround(seconds * options_.sampleRate); }

void Mixer::Schedule(Command command, int64_t at) {
  // The limiter hands each sample out Delay() samples after it went in, so a request goes in
  // that much earlier to come out on its own sample.
  command.at = at - limiter_.Delay();
  // upper_bound places a request behind those already waiting for the same sample, so a mute
  // followed by an unmute at one time ends unmuted.
  const auto place = std::upper_bound(pending_.begin(), pending_.end(), command.at,
                                      [](int64_t t, const Command& c) { return t < c.at; });
  pending_.insert(place, command);
}

void Mixer::Play(ClipId clip, float gain, float pitch, int64_t at) {
  if (clip < 0 || clip >= static_cast<ClipId>(clips_.size()) || std::isnan(gain) || gain <= 0) return;
  if (std::isnan(pitch)) pitch = 1.0f;
  Schedule({.kind = CommandKind::Play,
            .id = clip,
            .gain = std::min(gain, 1.0f),
            .pitch = std::clamp(pitch, kMinPitch, kMaxPitch)},
           at);
}

// An unknown id leaves the current music alone, while no id at all is queued as -1 and fades
// everything out. A negative or non-finite fade time becomes 0.
void Mixer::PlayMusic(std::optional<MusicId> music, double fadeSeconds, int64_t at) {
  if (music && (*music < 0 || *music >= static_cast<MusicId>(musics_.size()))) return;
  if (!std::isfinite(fadeSeconds)) fadeSeconds = 0;
  Schedule({.kind = CommandKind::Music, .id = music.value_or(-1), .fadeSeconds = std::max(0.0, fadeSeconds)}, at);
}

void Mixer::SetMusicDucked(bool ducked, int64_t at) { Schedule({.kind = CommandKind::Duck, .flag = ducked}, at); }

void Mixer::SetMuted(bool muted, int64_t at) { Schedule({.kind = CommandKind::Mute, .flag = muted}, at); }

void Mixer::Apply(const Command& command) {
  switch (command.kind) {
    case CommandKind::Play:
      StartVoice(command);
      break;
    case CommandKind::Music:
      StartMusic(command.id, command.fadeSeconds);
      break;
    case CommandKind::Duck:
      // Only the target changes here; MixBlock moves the gain towards it sample by sample.
      duckTarget_ = command.flag ? options_.duckLevel : 1.0f;
      break;
    case CommandKind::Mute:
      muteTarget_ = command.flag ? 0.0f : 1.0f;
      break;
  }
}

float Mixer::Loudness(const Voice& voice) const {
  const std::vector<float>& envelope = clips_[static_cast<size_t>(voice.clip)].envelope;
  if (envelope.empty()) return 0;
  // The position can stand past the end until MixVoice frees the voice: in a 128-sample clip,
  // position 128 gives window 2 where only 0 and 1 exist, so the last one is used.
  const size_t window = std::min(envelope.size() - 1, static_cast<size_t>(voice.position) / kEnvelopeWindow);
  return voice.gain * envelope[window] * voice.fadeGain;
}

// The voice keeps its slot while MixVoice fades it out. A fade of no samples frees it at once,
// since a fadeLeft of 0 would otherwise mean a voice sounding in full.
void Mixer::Release(Voice& voice) {
  ++stats_.voicesStolen;
  voice.fadeLeft = SamplesFor(options_.stealSeconds, options_.sampleRate);
  if (voice.fadeLeft == 0) voice.clip = -1;
}

// One request replaces at most one sounding voice. The playing count never exceeds the overall
// limit, so releasing a voice of the same clip already makes room: with 24 of 24 playing it leaves
// 23, and the second check does not apply.
void Mixer::StartVoice(const Command& command) {
  const Clip& clip = clips_[static_cast<size_t>(command.id)];
  if (clip.samples.empty()) return;
  const float loudness = command.gain * clip.startPeak;

  // The sound's own limit first, then the limit over every sound. A candidate is a voice that
  // still sounds in full: one already fading out has given way.
  auto pick = [this](auto&& better, auto&& eligible) -> Voice* {
    Voice* chosen = nullptr;
    for (Voice& v : voices_) {
      if (v.clip < 0 || v.fadeLeft > 0 || !eligible(v)) continue;
      if (!chosen || better(v, *chosen)) chosen = &v;
    }
    return chosen;
  };
  auto quieter = [this](const Voice& a, const Voice& b) { return Loudness(a) < Loudness(b); };
  auto older = [](const Voice& a, const Voice& b) { return a.serial < b.serial; };
  auto ofClip = [&command](const Voice& v) { return v.clip == command.id; };
  auto any = [](const Voice&) { return true; };

  // pick tests voices the same way as VoicesPlaying, so a count of at least one guarantees a
  // victim and the pointer is never null.
  if (VoicesPlaying(command.id) >= clip.limit.maxVoices) {
    Voice* victim = clip.limit.steal == VoiceSteal::Oldest ? pick(older, ofClip) : pick(quieter, ofClip);
    // Only a strictly quieter newcomer is dropped, so one as loud as the victim takes its place.
    // Stealing the oldest makes no such comparison.
    if (clip.limit.steal == VoiceSteal::Quietest && loudness < Loudness(*victim)) {
      ++stats_.voicesDropped;
      return;
    }
    Release(*victim);
  }
  if (VoicesPlaying() >= options_.maxVoices) {
    Voice* victim = pick(quieter, any);
    if (loudness < Loudness(*victim)) {
      ++stats_.voicesDropped;
      return;
    }
    Release(*victim);
  }

  auto slot = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip < 0; });
  if (slot == voices_.end()) {
    // Every slot holds a voice fading out: the one nearest its end goes now.
    slot = std::min_element(voices_.begin(), voices_.end(),
                            [](const Voice& a, const Voice& b) { return a.fadeLeft < b.fadeLeft; });
  }
  *slot = Voice{.clip = command.id, .gain = command.gain, .step = command.pitch, .serial = serial_++};
  ++stats_.voicesStarted;
}

// Turns each running stream towards the wanted music: its own stream rises and the others fall,
// all at the new speed. Asking again for the music last asked for changes nothing, not even the
// fade time.
void Mixer::StartMusic(int music, double fadeSeconds) {
  const std::optional<MusicId> asked = music < 0 ? std::nullopt : std::optional<MusicId>(music);
  if (asked == music_) return;
  music_ = asked;
  const double step = fadeSeconds > 0 ? 1.0 / (fadeSeconds * options_.sampleRate) : 1.0;
  bool found = false;
  for (Stream& s : streams_) {
    if (s.music < 0) continue;
    const bool back = s.music == music;
    s.fadeStep = back ? step : -step;
    found = found || back;
  }
  // A stream of this music that was still fading out has been turned round above, so no second
  // stream of it is started.
  if (!asked || found) return;
  auto slot = std::find_if(streams_.begin(), streams_.end(), [](const Stream& s) { return s.music < 0; });
  if (slot == streams_.end()) {
    slot = std::min_element(streams_.begin(), streams_.end(),
                            [](const Stream& a, const Stream& b) { return a.fade < b.fade; });
  }
  *slot = Stream{.music = music, .position = 0, .fade = 0, .fadeStep = step};
}

// Reads the clip at fractional positions by blending neighbours: position 2.5 gives the mean of
// samples 2 and 3. The clip must not be empty, which StartVoice ensures, or size() - 1 would wrap
// round.
void Mixer::MixVoice(Voice& voice, std::span<float> block) {
  const std::vector<float>& samples = clips_[static_cast<size_t>(voice.clip)].samples;
  const double last = static_cast<double>(samples.size() - 1);
  const float gain = voice.gain * options_.effectsGain;
  // Has to equal the length Release puts into fadeLeft, so that the fade starts at full level:
  // 110/110, 109/110, down to 1/110.
  const int fadeSamples = std::max(1, SamplesFor(options_.stealSeconds, options_.sampleRate));
  for (float& out : block) {
    if (voice.position > last) {
      voice.clip = -1;
      return;
    }
    const auto left = static_cast<size_t>(voice.position);
    const size_t right = std::min(left + 1, samples.size() - 1);
    const auto frac = static_cast<float>(voice.position - static_cast<double>(left));
    float s = samples[left] + (samples[right] - samples[left]) * frac;
    if (voice.fadeLeft > 0) {
      voice.fadeGain = static_cast<float>(voice.fadeLeft) / static_cast<float>(fadeSamples);
      s *= voice.fadeGain;
      if (--voice.fadeLeft == 0) {
        voice.clip = -1;
        out += s * gain;
        return;
      }
    }
    out += s * gain;
    voice.position += voice.step;
  }
}

void Mixer::MixStream(Stream& stream, std::span<float> block) {
  const Music& music = musics_[static_cast<size_t>(stream.music)];
  const size_t length = music.loop.size();
  for (float& out : block) {
    if (length == 0) break;
    const bool fading = (stream.fadeStep > 0 && stream.fade < 1) || (stream.fadeStep < 0 && stream.fade > 0);
    // The sine keeps the combined power steady in a cross-fade: halfway, both streams are at about
    // 0.707, and the squares add up to 1.
    const float level = stream.fade >= 1 ? 1.0f : static_cast<float>(std::sin(stream.fade * kHalfPi));
    out += music.loop[stream.position] * level * music.gain;
    if (++stream.position == length) stream.position = 0;
    if (fading) stream.fade = std::clamp(stream.fade + stream.fadeStep, 0.0, 1.0);
  }
  // Freeing can wait for the end of the block, because samples after the fade's end were mixed at
  // sin(0) and added nothing.
  if (stream.fadeStep < 0 && stream.fade <= 0) stream.music = -1;
}

void Mixer::MixBlock(std::span<float> block) {
  const size_t n = block.size();
  std::span<float> music(block_.data() + kBlockSamples, n);
  std::fill(block.begin(), block.end(), 0.0f);
  std::fill(music.begin(), music.end(), 0.0f);
  for (Voice& v : voices_) {
    if (v.clip >= 0) MixVoice(v, block);
  }
  for (Stream& s : streams_) {
    if (s.music >= 0) MixStream(s, music);
  }
  // The steps are sized for the whole range, so turning back halfway takes half the time. By
  // default the music moves 0.75 over 5513 samples.
  const float duckStep = (1.0f - options_.duckLevel) /
                         static_cast<float>(std::max(1, SamplesFor(options_.duckSeconds, options_.sampleRate)));
  const float muteStep = 1.0f / static_cast<float>(std::max(1, SamplesFor(options_.muteSeconds, options_.sampleRate)));
  for (size_t i = 0; i < n; ++i) {
    duckGain_ = Approach(duckGain_, duckTarget_, duckStep);
    muteGain_ = Approach(muteGain_, muteTarget_, muteStep);
    block[i] = (block[i] + music[i] * options_.musicGain * duckGain_) * muteGain_;
  }
}

// Each stretch ends where the next request is due, so the request acts on its exact sample. For
// 600 samples from position 0 with one due at 300, the stretches are 256, 44, 256 and 44.
void Mixer::Render(std::span<int16_t> out) {
  size_t done = 0, applied = 0;
  while (done < out.size()) {
    while (applied < pending_.size() && pending_[applied].at <= position_) Apply(pending_[applied++]);
    int64_t end = position_ + static_cast<int64_t>(std::min(out.size() - done, kBlockSamples));
    // The next request lies after position_ by now, so a stretch holds at least one sample and the
    // loop moves on.
    if (applied < pending_.size()) end = std::min(end, pending_[applied].at);
    const auto n = static_cast<size_t>(end - position_);
    std::span<float> block(block_.data(), n);
    MixBlock(block);
    for (size_t i = 0; i < n; ++i) out[done + i] = ToPcm(limiter_.Process(block[i]));
    position_ = end;
    done += n;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
}

// Must keep the same test as pick in StartVoice, which depends on the two agreeing.
int Mixer::VoicesPlaying() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip >= 0 && v.fadeLeft == 0; }));
}

int Mixer::VoicesPlaying(ClipId clip) const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [clip](const Voice& v) { return v.clip == clip && v.fadeLeft == 0; }));
}

int Mixer::MusicStreamsPlaying() const {
  return static_cast<int>(
      std::count_if(streams_.begin(), streams_.end(), [](const Stream& s) { return s.music >= 0; }));
}

}  // namespace qor::engine
