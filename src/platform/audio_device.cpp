#include "platform/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qor::engine {
namespace {

constexpr int kChunkSamples = 512;  // per mix callback: ~23 ms at 22050 Hz, short enough for taps

// Only one device may own SDL_mixer's global channels at a time.
bool deviceOpen = false;

void SayNoSound(const char* why) {
  std::fprintf(stderr, "sound: no audio output (%s); playing without sound\n", why);
}

int PitchSteps(float pitch) {
  if (std::isnan(pitch)) pitch = 1.0f;
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  return static_cast<int>(std::lround(pitch / AudioDevice::kPitchStep));
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(const std::vector<SoundRecipe>& recipes) {
  if (deviceOpen) {
    SayNoSound("another audio device is already open");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoSound(SDL_GetError());
    return nullptr;
  }
  if (Mix_OpenAudio(kSoundSampleRate, AUDIO_S16SYS, 1, kChunkSamples) != 0) {
    SayNoSound(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  DeviceFormat format;
  Mix_QuerySpec(&format.frequency, &format.format, &format.channels);
  Mix_AllocateChannels(kChannels);
  deviceOpen = true;
  return std::unique_ptr<AudioDevice>(new AudioDevice(format, recipes));
}

std::unique_ptr<AudioDevice> AudioDevice::Silent() { return std::unique_ptr<AudioDevice>(new AudioDevice()); }

AudioDevice::AudioDevice(DeviceFormat format, const std::vector<SoundRecipe>& recipes)
    : open_(true), format_(format), bank_(std::in_place, recipes) {}

AudioDevice::~AudioDevice() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [key, cached] : cache_) Mix_FreeChunk(cached.chunk);
  cache_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  deviceOpen = false;
}

void AudioDevice::Play(int sound, float pitch, float volume) {
  if (!open_ || sound < 0 || sound >= bank_->Count()) return;
  if (std::isnan(volume)) return;
  Mix_Chunk* chunk = ChunkFor(sound, PitchSteps(pitch));
  if (!chunk) return;
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0) channel = Mix_GroupOldest(-1);
  if (channel < 0) return;
  // The volume is set on the channel before it starts, so the first mixed block is already right.
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  Mix_PlayChannel(channel, chunk, 0);
}

int AudioDevice::ChannelsPlaying() const { return open_ ? Mix_Playing(-1) : 0; }

Mix_Chunk* AudioDevice::ChunkFor(int sound, int pitchSteps) {
  const auto key = std::make_pair(sound, pitchSteps);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second.chunk;

  const std::vector<int16_t> pcm = ResampleForPitch(bank_->Samples(sound), static_cast<float>(pitchSteps) * kPitchStep);
  SDL_AudioCVT convert;
  if (SDL_BuildAudioCVT(&convert, AUDIO_S16SYS, 1, bank_->SampleRate(), format_.format,
                        static_cast<Uint8>(format_.channels), format_.frequency) < 0) {
    return nullptr;
  }
  CachedChunk cached;
  convert.len = static_cast<int>(pcm.size() * sizeof(int16_t));
  cached.bytes.resize(static_cast<size_t>(convert.len) * static_cast<size_t>(std::max(1, convert.len_mult)));
  std::memcpy(cached.bytes.data(), pcm.data(), static_cast<size_t>(convert.len));
  if (convert.needed) {
    convert.buf = cached.bytes.data();
    if (SDL_ConvertAudio(&convert) != 0) return nullptr;
    cached.bytes.resize(static_cast<size_t>(convert.len_cvt));
  } else {
    cached.bytes.resize(static_cast<size_t>(convert.len));
  }
  cached.chunk = Mix_QuickLoad_RAW(cached.bytes.data(), static_cast<Uint32>(cached.bytes.size()));
  if (!cached.chunk) return nullptr;
  // The map node keeps the vector, and moving a vector keeps its buffer, so the chunk stays valid.
  return cache_.emplace(key, std::move(cached)).first->second.chunk;
}

}  // namespace qor::engine
