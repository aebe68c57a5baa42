#pragma once
// The game's sound for a front end with something to hear it: the speaker, a WAV file or both.
// It synthesizes the sound bank and the music, mixes in game time, and is the Audio backend for
// as long as it lives. With neither a speaker nor a file there is none, and nothing is mixed.

#include <memory>
#include <string>

#include "platform/audio_device.h"
#include "platform/audio_output.h"
#include "platform/wav_writer.h"

namespace Qor::App {

class SoundOutput {
 public:
  struct Options {
    bool speaker = false;  // the system's audio output, when there is one
    std::string wavFile;   // empty: none
  };
  struct CreateResult {
    std::unique_ptr<SoundOutput> output;  // null with no error: nothing to hear the sound
    std::string error;                    // the WAV file could not be made
  };
  static CreateResult Create(const Options& options);

  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Mixes up to the game time; false once the WAV file failed (Error() says why).
  bool Pump(double gameTime);
  // Closes the WAV file with its final sizes; false when anything written to it failed.
  bool Finish();
  const std::string& Error() const;
  qor::engine::AudioOutput& Output() { return output_; }

 private:
  SoundOutput() = default;

  qor::engine::AudioOutput output_;
  std::unique_ptr<qor::engine::AudioDevice> device_;
  std::unique_ptr<qor::engine::WavWriter> wav_;
  std::string error_;
};

}  // namespace Qor::App
