#pragma once
// Where a finished mix goes: the sound device, a WAV file, a test's buffer. Samples are 16-bit
// mono PCM at the mixer's rate, handed over in order, block after block.

#include <cstdint>
#include <span>

namespace qor::engine {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // False when the samples could not be taken (a full disk); the sink says why.
  virtual bool Write(std::span<const int16_t> samples) = 0;
};

}  // namespace qor::engine
