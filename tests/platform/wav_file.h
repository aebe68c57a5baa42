#pragma once
// Reads a WAV file the way a player would: the RIFF chunks by their headers, the PCM format, and
// the samples of the data chunk, so tests check what was written rather than how.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qor::test {

struct WavFile {
  std::string error;  // empty when the file reads as a WAV
  int format = 0;     // 1: integer PCM
  int channels = 0;
  int sampleRate = 0;
  int byteRate = 0;
  int blockAlign = 0;
  int bitsPerSample = 0;
  uint32_t riffSize = 0;  // as the header says
  uint32_t dataSize = 0;
  size_t fileSize = 0;
  std::vector<int16_t> samples;  // of the data chunk, as far as the file holds them
};

inline WavFile ReadWav(const std::filesystem::path& path) {
  WavFile wav;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  wav.fileSize = bytes.size();
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    wav.error = "not a RIFF WAVE file";
    return wav;
  }
  wav.riffSize = u32(4);
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
      wav.format = static_cast<int>(u16(body));
      wav.channels = static_cast<int>(u16(body + 2));
      wav.sampleRate = static_cast<int>(u32(body + 4));
      wav.byteRate = static_cast<int>(u32(body + 8));
      wav.blockAlign = static_cast<int>(u16(body + 12));
      wav.bitsPerSample = static_cast<int>(u16(body + 14));
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) break;
      wav.dataSize = size;
      const size_t have = std::min<size_t>(size, bytes.size() - body) / 2;
      wav.samples.resize(have);
      for (size_t i = 0; i < have; ++i) wav.samples[i] = static_cast<int16_t>(u16(body + 2 * i));
      return wav;
    }
    at = body + size + (size & 1);
  }
  wav.error = haveFormat ? "no data chunk" : "no format chunk before the data";
  return wav;
}

}  // namespace qor::test
