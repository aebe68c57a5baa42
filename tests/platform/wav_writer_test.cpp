// WAV files as a player reads them: the header's every field, the samples in order, sizes kept
// up to date while a run goes on, and clear errors for a file that cannot be written.

#include "platform/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/wav_file.h"

namespace qor::engine {
namespace {

constexpr int kWavRate = 22050;

std::vector<int16_t> Ramp(size_t count) {
  std::vector<int16_t> samples(count);
  // Every bit pattern of both bytes turns up, negative samples included.
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(static_cast<uint16_t>(i * 2749u));
  return samples;
}

TEST(WavWriterTest, WritesSixteenBitMonoPcmWithEveryHeaderFieldRight) {
  test::TempDir dir;
  const auto path = dir / "mix.wav";
  const std::vector<int16_t> samples = Ramp(30001);
  {
    auto created = WavWriter::Create(path, kWavRate);
    ASSERT_TRUE(created.writer) << created.error;
    // In pieces of any size, as the mixer hands them over.
    for (size_t done = 0, n = 1; done < samples.size(); done += n, n = n * 3 + 1) {
      n = std::min(n, samples.size() - done);
      ASSERT_TRUE(created.writer->Write(std::span<const int16_t>(samples).subspan(done, n)));
    }
    EXPECT_TRUE(created.writer->Close());
    EXPECT_TRUE(created.writer->Close()) << "closing again is harmless";
    EXPECT_EQ(created.writer->SamplesWritten(), 30001);
  }
  const test::WavFile wav = test::ReadWav(path);
  ASSERT_EQ(wav.error, "");
  struct Field {
    const char* name;
    int64_t value, expected;
  };
  const Field fields[] = {
      {"format (integer PCM)", wav.format, 1},
      {"channels", wav.channels, 1},
      {"sample rate", wav.sampleRate, kWavRate},
      {"bytes per second", wav.byteRate, kWavRate * 2},
      {"bytes per frame", wav.blockAlign, 2},
      {"bits per sample", wav.bitsPerSample, 16},
      {"data size", wav.dataSize, 30001 * 2},
      {"RIFF size", wav.riffSize, 36 + 30001 * 2},
      {"file size", static_cast<int64_t>(wav.fileSize), 44 + 30001 * 2},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  EXPECT_EQ(wav.samples, samples);
}

TEST(WavWriterTest, ARunCutShortLeavesAReadableFileMissingAtMostItsLastSecond) {
  test::TempDir dir;
  const auto path = dir / "cut.wav";
  auto created = WavWriter::Create(path, kWavRate);
  ASSERT_TRUE(created.writer) << created.error;
  EXPECT_EQ(test::ReadWav(path).error, "") << "a header from the start";
  const std::vector<int16_t> block = Ramp(kWavRate / 60);
  for (int frame = 0; frame < 150; ++frame) ASSERT_TRUE(created.writer->Write(block));
  // Read while the writer is still open, as after a crash: the header names what is on disk.
  const test::WavFile wav = test::ReadWav(path);
  ASSERT_EQ(wav.error, "");
  EXPECT_GE(wav.samples.size(), static_cast<size_t>(150 * block.size() - kWavRate));
  EXPECT_LE(wav.dataSize, wav.fileSize - 44);
}

TEST(WavWriterTest, AFileThatCannotBeMadeSaysWhereAndWhy) {
  test::TempDir dir;
  for (const std::filesystem::path& path : {dir / "no-such-folder" / "mix.wav", dir.Path()}) {
    auto created = WavWriter::Create(path, kWavRate);
    EXPECT_FALSE(created.writer);
    EXPECT_NE(created.error.find(path.string()), std::string::npos) << created.error;
  }
}

}  // namespace
}  // namespace qor::engine
