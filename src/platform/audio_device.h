#pragma once
// The sound output: SDL audio with SDL_mixer's channels, playing the effects synthesized from
// the recipes it was opened with, at any pitch and volume. A machine without a sound device is normal (a server, a test run): Open()
// then gives nothing and the game holds a Silent() device whose Play does nothing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sound_bank.h"

struct Mix_Chunk;

namespace qor::engine {

class AudioDevice {
 public:
  static constexpr int kChannels = 16;          // effects that can sound at once
  static constexpr float kPitchStep = 0.05f;    // pitches are rounded to this to share chunks

  // Opens the system's audio output for these effects (a sound is its recipe's index); null
  // (after one info line on stderr) when there is none.
  static std::unique_ptr<AudioDevice> Open(const std::vector<SoundRecipe>& recipes);
  // A device that plays nothing, for headless runs.
  static std::unique_ptr<AudioDevice> Silent();

  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  ~AudioDevice();

  // pitch: playback rate factor (1 = as made, clamped to [kMinPitch, kMaxPitch]); volume 0..1.
  // When every channel is busy the oldest sound gives way. A sound the device has no recipe for
  // plays nothing.
  void Play(int sound, float pitch = 1.0f, float volume = 1.0f);

  bool IsSilent() const { return !open_; }
  int ChannelsPlaying() const;
  size_t CachedChunkCount() const { return cache_.size(); }

 private:
  struct DeviceFormat {
    int frequency = 0;    // Hz
    uint16_t format = 0;  // SDL audio format
    int channels = 0;
  };
  struct CachedChunk {
    std::vector<uint8_t> bytes;  // PCM in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };

  AudioDevice() = default;
  AudioDevice(DeviceFormat format, const std::vector<SoundRecipe>& recipes);
  Mix_Chunk* ChunkFor(int sound, int pitchSteps);

  bool open_ = false;
  DeviceFormat format_;
  std::optional<SoundBank> bank_;  // synthesized only when there is a device to hear it
  std::map<std::pair<int, int>, CachedChunk> cache_;  // by sound and pitch in kPitchStep units
};

}  // namespace qor::engine
