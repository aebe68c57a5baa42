#pragma once
// The game's own mixer: effect voices with gain and pitch under per-sound and overall voice
// limits, looping music streams with cross-fades and a duck level, a master mute, and a
// look-ahead peak limiter that keeps every mix below -1 dBFS. Mono 16-bit out.
//
// Time is counted in output samples. Every request names the sample it takes effect at, and the
// mix is the same whatever the sizes of the blocks it is rendered in: a script of requests gives
// the same samples for the speaker, into a WAV file or in a test. A request made ahead of its
// sample by at least the limiter's look-ahead (3 ms) lands on it; one for a sample already
// rendered acts as soon as it can, that look-ahead on. Nothing here knows a sound device, so the
// same mixer serves every platform; it runs on one thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/peak_limiter.h"
#include "platform/voice_limit.h"

namespace qor::engine {

struct MixerOptions {
  int sampleRate = 22050;       // Hz
  int maxVoices = 24;           // effect voices heard at once, over every sound
  float effectsGain = 0.7f;     // the effects' bus, 0..1: headroom for a few voices at once
  float musicGain = 0.45f;      // the music's bus, 0..1: under the effects
  float duckLevel = 0.25f;      // the music's gain while ducked, 0..1
  double duckSeconds = 0.25;    // how long the music takes to duck and to come back
  double muteSeconds = 0.01;    // a mute fades out rather than cutting mid-wave
  double stealSeconds = 0.005;  // a voice that gives way fades out over this
  double ceilingDb = -1.2;      // the limiter's ceiling, dBFS: a hair under -1 for rounding
  double lookAheadSeconds = 0.003;
  double releaseSeconds = 0.08;
};

struct MixerStats {
  int64_t voicesStarted = 0;
  int64_t voicesStolen = 0;   // ended early to make room for a newer or louder one
  int64_t voicesDropped = 0;  // not started: quieter than every voice it would have replaced
};

class Mixer {
 public:
  using ClipId = int;
  using MusicId = int;

  explicit Mixer(const MixerOptions& options = {});

  // Sounds are added before they are played; the mixer keeps its own copy.
  ClipId AddClip(std::span<const int16_t> samples, VoiceLimit limit);
  // A loop that a music stream plays round and round; gain 0..1 on top of the music's bus.
  MusicId AddMusic(std::span<const int16_t> loop, float gain = 1.0f);

  // gain 0..1 (not a number: not played); pitch: playback rate factor, clamped to [0.25, 4].
  void Play(ClipId clip, float gain, float pitch, int64_t at);
  // Cross-fades (equal power) from whatever plays to `music` over fadeSeconds; none fades out.
  // The music already playing carries on; one still fading out comes back from where it is.
  void PlayMusic(std::optional<MusicId> music, double fadeSeconds, int64_t at);
  void SetMusicDucked(bool ducked, int64_t at);
  void SetMuted(bool muted, int64_t at);

  // Mixes the next out.size() samples.
  void Render(std::span<int16_t> out);

  int64_t Position() const { return position_; }  // samples rendered so far
  int SampleRate() const { return options_.sampleRate; }
  int64_t SamplesAt(double seconds) const;
  // Effect voices sounding (those fading out after giving way not counted); of one clip.
  int VoicesPlaying() const;
  int VoicesPlaying(ClipId clip) const;
  int MusicStreamsPlaying() const;
  const MixerStats& Stats() const { return stats_; }
  float Ceiling() const { return limiter_.Ceiling(); }

 private:
  struct Clip {
    std::vector<float> samples;
    std::vector<float> envelope;  // peak of each kEnvelopeWindow samples, for "quietest"
    float startPeak = 0;          // loudest over the first windows: how loud a new voice is
    VoiceLimit limit;
  };
  struct Voice {
    ClipId clip = -1;  // -1: free
    float gain = 0;
    double step = 1;  // samples of the clip per output sample
    double position = 0;
    int64_t serial = 0;  // start order
    int fadeLeft = 0;    // > 0 while fading out after giving way
    float fadeGain = 1;
  };
  struct Music {
    std::vector<float> loop;
    float gain = 1;
  };
  struct Stream {
    MusicId music = -1;  // -1: free
    size_t position = 0;
    double fade = 0;      // 0..1; the stream's gain is sin(fade * pi / 2)
    double fadeStep = 0;  // per sample, signed
  };
  enum class CommandKind { Play, Music, Duck, Mute };
  struct Command {
    int64_t at = 0;  // input sample, after the limiter's delay is taken off
    CommandKind kind = CommandKind::Play;
    int id = -1;
    float gain = 0, pitch = 1;
    double fadeSeconds = 0;
    bool flag = false;
  };

  void Schedule(Command command, int64_t at);
  void Apply(const Command& command);
  void StartVoice(const Command& command);
  void StartMusic(int music, double fadeSeconds);
  float Loudness(const Voice& voice) const;
  void Release(Voice& voice);
  void MixBlock(std::span<float> block);
  void MixVoice(Voice& voice, std::span<float> block);
  void MixStream(Stream& stream, std::span<float> block);

  MixerOptions options_;
  PeakLimiter limiter_;
  std::vector<Clip> clips_;
  std::vector<Music> musics_;
  std::vector<Voice> voices_;     // room for maxVoices, and as many again fading out
  std::vector<Stream> streams_;   // a few: the one coming in and those fading out
  std::vector<Command> pending_;  // by time, then by request order
  std::vector<float> block_;
  std::optional<MusicId> music_;  // the music asked for last
  int64_t position_ = 0;          // output samples rendered
  int64_t serial_ = 0;
  float duckGain_ = 1, duckTarget_ = 1;
  float muteGain_ = 1, muteTarget_ = 1;
  MixerStats stats_;
};

}  // namespace qor::engine
