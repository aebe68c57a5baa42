#include "platform/audio_device.h"

#include "platform/sdl_library.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace qor::engine {
namespace {

constexpr int kDeviceSamples = 512;  // per pull of SDL's audio thread: ~23 ms at 22050 Hz

void SayNoSound(const char* why) {
  std::fprintf(stderr, "sound: no audio output (%s); playing without sound\n", why);
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(int sampleRate) {
  if (!Sdl().error.empty()) {
    SayNoSound(Sdl().error.c_str());
    return nullptr;
  }
  if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoSound(Sdl().SDL_GetError());
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceSamples;
  want.callback = nullptr;  // fed through the queue
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts our format to the hardware's on its own thread.
  const SDL_AudioDeviceID device = Sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    SayNoSound(Sdl().SDL_GetError());
    Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Sdl().SDL_PauseAudioDevice(device, 0);
  return std::unique_ptr<AudioDevice>(new AudioDevice(device, sampleRate));
}

AudioDevice::AudioDevice(uint32_t device, int sampleRate) : device_(device), sampleRate_(sampleRate) {}

AudioDevice::~AudioDevice() {
  Sdl().SDL_CloseAudioDevice(device_);
  Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int64_t AudioDevice::QueuedSamples() const {
  return static_cast<int64_t>(Sdl().SDL_GetQueuedAudioSize(device_) / sizeof(int16_t));
}

bool AudioDevice::Write(std::span<const int16_t> samples) {
  if (samples.empty()) return true;
  const int64_t queued = QueuedSamples();
  const auto lead = static_cast<int64_t>(std::lround(kLeadSeconds * sampleRate_));
  if (queued == 0 || queued > static_cast<int64_t>(std::lround(kMaxLeadSeconds * sampleRate_))) {
    Sdl().SDL_ClearQueuedAudio(device_);
    const std::vector<int16_t> silence(static_cast<size_t>(lead), 0);
    Sdl().SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size() * sizeof(int16_t)));
    ++restarts_;
  }
  // A failed queue (out of memory) loses this block only; the next one tries again.
  Sdl().SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
  return true;
}

}  // namespace qor::engine
