#pragma once
// Writes a mix to a WAV file as it is made: 16-bit PCM, mono, little-endian. The header's sizes
// are brought up to date every second of sound and at Close, so a run that dies midway still
// leaves a file every player reads, missing at most its last second.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/audio_sink.h"

namespace qor::engine {

class WavWriter final : public AudioSink {
 public:
  static constexpr int kHeaderBytes = 44;

  struct CreateResult {
    std::unique_ptr<WavWriter> writer;
    std::string error;  // why the file could not be made, when writer is null
  };
  // Creates (or replaces) the file and writes its header.
  static CreateResult Create(const std::filesystem::path& path, int sampleRate);

  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Write(std::span<const int16_t> samples) override;
  // Finishes the header and closes the file; false (with Error()) when any write failed.
  bool Close();
  const std::string& Error() const { return error_; }
  int64_t SamplesWritten() const { return samples_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  WavWriter(std::FILE* file, std::filesystem::path path, int sampleRate);
  bool WriteHeader();
  void Fail(const char* what);

  std::FILE* file_;
  std::filesystem::path path_;
  int sampleRate_;
  int64_t samples_ = 0;
  int64_t samplesInHeader_ = 0;
  std::string error_;
};

}  // namespace qor::engine
