#pragma once
// The speaker: SDL's audio output, fed the finished mix through SDL's queue (SDL's audio thread
// pulls from it and converts to whatever the hardware takes); in a browser page, Web Audio
// buffers played back to back. The mix is made in game time on
// the main thread; the queue is kept a little ahead of the hardware so a late frame does not
// starve it. A machine without a sound device is normal (a server, a test run): Open() then gives
// nothing and nothing is mixed.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio_sink.h"

namespace qor::engine {

class AudioDevice final : public AudioSink {
 public:
  static constexpr double kLeadSeconds = 0.06;    // queued ahead of the hardware after a start
  static constexpr double kMaxLeadSeconds = 0.3;  // beyond this the game runs ahead: start over

  // Opens the system's audio output for 16-bit mono at sampleRate; null (after one info line on
  // stderr) when there is none.
  static std::unique_ptr<AudioDevice> Open(int sampleRate);

  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  ~AudioDevice() override;

  // Queues the samples. An empty queue (the start, or a stall that outlasted the lead) gets the
  // lead in silence first; an over-full one is dropped and started again.
  bool Write(std::span<const int16_t> samples) override;

  int SampleRate() const { return sampleRate_; }
  int64_t QueuedSamples() const;
  int Restarts() const { return restarts_; }  // times the queue was found empty or over-full

 private:
  AudioDevice(uint32_t device, int sampleRate);

  [[maybe_unused]] uint32_t device_;  // SDL's device; a page has one output only
  int sampleRate_;
  int restarts_ = 0;
};

}  // namespace qor::engine
