#pragma once
// An Audio backend that writes down every request, for tests that check what the game asked to
// hear and when. Plugged in for its scope.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace qor::test {

class AudioRecorder final : public engine::AudioBackend {
 public:
  struct Request {
    std::string what;  // "sound", "music", "duck" or "mute"
    std::string name;  // the sound or the music; empty for none
    float pitch = 1, volume = 1;
    bool on = false;  // ducked or muted
    double at = 0;    // game seconds
  };

  AudioRecorder() { engine::Audio::SetBackend(this); }
  ~AudioRecorder() override { engine::Audio::SetBackend(nullptr); }
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  void PlaySound(std::string_view name, float pitch, float volume, double at) override {
    requests.push_back({"sound", std::string(name), pitch, volume, false, at});
  }
  void PlayMusic(std::string_view name, double, double at) override {
    requests.push_back({"music", std::string(name), 1, 1, false, at});
  }
  void SetMusicDucked(bool ducked, double at) override { requests.push_back({"duck", "", 1, 1, ducked, at}); }
  void SetMuted(bool muted, double at) override { requests.push_back({"mute", "", 1, 1, muted, at}); }

  std::vector<Request> Sounds() const {
    std::vector<Request> sounds;
    for (const Request& r : requests) {
      if (r.what == "sound") sounds.push_back(r);
    }
    return sounds;
  }

  std::vector<Request> requests;
};

}  // namespace qor::test
