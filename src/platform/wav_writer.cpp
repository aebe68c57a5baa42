/*
 * Streams samples to a WAV file whose header is rewritten in place as the sound grows. Create
 * hands out a writer only once the first header is flushed; Write then appends and periodically
 * calls WriteHeader, which returns to the end afterwards. The first failure is kept in error_ and
 * stops further writing, while Close still releases the file.
 */
#include "platform/wav_writer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qor::engine {
namespace {

constexpr int kBytesPerSample = 2;
// The data chunk's size field holds 32 bits; a longer run keeps writing with the sizes capped.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFFll - WavWriter::kHeaderBytes;

// Stores byte by byte, low byte first, so the host's own byte order does not matter: 0x1234
// becomes 34 12.
void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

WavWriter::CreateResult WavWriter::Create(const std::filesystem::path& path, int sampleRate) {
  CreateResult result;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    result.error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return result;
  }
  // The writer owns the file from here, so the failure return below closes it through the
  // destructor.
  std::unique_ptr<WavWriter> writer(new WavWriter(file, path, sampleRate));
  if (!writer->WriteHeader() || std::fflush(file) != 0) {
    writer->Fail("cannot write");
    result.error = writer->error_;
    return result;
  }
  result.writer = std::move(writer);
  return result;
}

WavWriter::WavWriter(std::FILE* file, std::filesystem::path path, int sampleRate)
    : file_(file), path_(std::move(path)), sampleRate_(sampleRate) {}

WavWriter::~WavWriter() { Close(); }

// Keeps only the first failure. It reads errno, so call it straight after the call that failed.
void WavWriter::Fail(const char* what) {
  if (error_.empty()) error_ = std::string(what) + " " + path_.string() + ": " + std::strerror(errno);
}

bool WavWriter::WriteHeader() {
  const int64_t dataBytes = std::min(samples_ * kBytesPerSample, kMaxDataBytes);
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  // This size leaves out the first eight bytes: 96000 data bytes give 96036. The cap on dataBytes
  // keeps the sum within 32 bits.
  Put32(h.data() + 4, static_cast<uint32_t>(dataBytes + kHeaderBytes - 8));
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);  // the format chunk's size
  Put16(h.data() + 20, 1);   // integer PCM
  Put16(h.data() + 22, 1);   // mono
  Put32(h.data() + 24, static_cast<uint32_t>(sampleRate_));
  Put32(h.data() + 28, static_cast<uint32_t>(sampleRate_ * kBytesPerSample));  // bytes per second
  Put16(h.data() + 32, kBytesPerSample);                                       // bytes per frame
  Put16(h.data() + 34, 16);                                                    // bits per sample
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, static_cast<uint32_t>(dataBytes));
  const long end = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size()) return false;
  // Goes back to the end so that the next samples append. When the file held no samples, writing
  // the header has already left the position at 44.
  if (end > kHeaderBytes && std::fseek(file_, end, SEEK_SET) != 0) return false;
  samplesInHeader_ = samples_;
  return true;
}

bool WavWriter::Write(std::span<const int16_t> samples) {
  if (!file_ || !error_.empty()) return false;
  std::array<uint8_t, 1024> bytes;
  // Converts up to 512 samples at a time through the 1024-byte buffer.
  for (size_t first = 0; first < samples.size(); first += bytes.size() / kBytesPerSample) {
    const size_t count = std::min(samples.size() - first, bytes.size() / kBytesPerSample);
    for (size_t i = 0; i < count; ++i)
      Put16(bytes.data() + i * kBytesPerSample, static_cast<uint16_t>(samples[first + i]));
    if (std::fwrite(bytes.data(), kBytesPerSample, count, file_) != count) {
      Fail("cannot write");
      return false;
    }
  }
  // Counted only once the whole block is written, so the header never claims samples from a failed
  // block.
  samples_ += static_cast<int64_t>(samples.size());
  // At 48000 Hz the header is refreshed once 48000 or more samples have come in since the last
  // one.
  if (samples_ - samplesInHeader_ >= sampleRate_) {
    if (!WriteHeader() || std::fflush(file_) != 0) {
      Fail("cannot write");
      return false;
    }
  }
  return true;
}

bool WavWriter::Close() {
  // A repeated call, such as the destructor's after an explicit Close, just reports the same
  // outcome.
  if (!file_) return error_.empty();
  if (error_.empty() && !WriteHeader()) Fail("cannot write");
  // Closing flushes what is still buffered, so a write failure may first show here.
  if (std::fclose(file_) != 0) Fail("cannot close");
  file_ = nullptr;
  return error_.empty();
}

}  // namespace qor::engine
