// The speaker in a page: each block of the mix becomes a Web Audio buffer, played back to back
// on the page's audio context. Browsers let a page make sound only after the player touched it,
// so the page makes the context at the first tap; until then (and while the tab is hidden and
// the context suspended) blocks are dropped, as a device with nothing to play would.

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdio>

#include "platform/audio_device.h"

namespace qor::engine {
namespace {

// The block's samples as floats, scheduled after the ones queued before; the lead in samples the
// queue then holds, or -1 when there is no running context. A queue found empty or over-full is
// started again `leadSeconds` ahead, and that is counted.
// clang-format off
EM_JS(double, qor_audio_write, (const int16_t* samples, int count, int rate, double leadSeconds, double maxLeadSeconds), {
  const ctx = Module.qorAudioContext;
  if (!ctx || ctx.state !== "running") return -1;
  const queue = Module.qorAudioQueue || (Module.qorAudioQueue = {next: 0, restarts: 0, playing: new Set()});
  const now = ctx.currentTime;
  if (queue.next <= now || queue.next - now > maxLeadSeconds) {
    // An over-full queue is dropped, what it still holds unplayed included.
    for (const queued of queue.playing) queued.stop();
    queue.playing.clear();
    queue.next = now + leadSeconds;
    queue.restarts++;
  }
  const buffer = ctx.createBuffer(1, count, rate);
  const channel = buffer.getChannelData(0);
  const base = samples >> 1;
  for (let i = 0; i < count; i++) channel[i] = HEAP16[base + i] / 32768;
  const source = ctx.createBufferSource();
  source.buffer = buffer;
  source.connect(ctx.destination);
  queue.playing.add(source);
  source.onended = () => queue.playing.delete(source);
  source.start(queue.next);
  queue.next += count / rate;
  return (queue.next - now) * rate;
});
EM_JS(double, qor_audio_queued, (int rate), {
  const ctx = Module.qorAudioContext, queue = Module.qorAudioQueue;
  if (!ctx || !queue) return 0;
  return Math.max(0, queue.next - ctx.currentTime) * rate;
});
EM_JS(int, qor_audio_restarts, (), {
  return Module.qorAudioQueue ? Module.qorAudioQueue.restarts : 0;
});
EM_JS(int, qor_audio_supported, (), {
  return typeof AudioContext !== "undefined" || typeof webkitAudioContext !== "undefined";
});
// clang-format on

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(int sampleRate) {
  if (!qor_audio_supported()) {
    std::fprintf(stderr, "sound: no audio output (this browser has no Web Audio); playing without sound\n");
    return nullptr;
  }
  return std::unique_ptr<AudioDevice>(new AudioDevice(0, sampleRate));
}

AudioDevice::AudioDevice(uint32_t device, int sampleRate) : device_(device), sampleRate_(sampleRate) {}

AudioDevice::~AudioDevice() = default;

int64_t AudioDevice::QueuedSamples() const { return std::llround(qor_audio_queued(sampleRate_)); }

bool AudioDevice::Write(std::span<const int16_t> samples) {
  if (samples.empty()) return true;
  qor_audio_write(samples.data(), static_cast<int>(samples.size()), sampleRate_, kLeadSeconds, kMaxLeadSeconds);
  restarts_ = qor_audio_restarts();
  return true;
}

}  // namespace qor::engine
