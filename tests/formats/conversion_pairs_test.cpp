// Every pair of the file formats of the table: samples keep their values through a conversion,
// with the sign convention of each side, and the worked byte examples of the codec.
#include <gtest/gtest.h>

#include "formats/format_table.hpp"
#include "tests/support/format_fixture.hpp"
#include "tests/support/library_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

using test::ReadBytes;
using test::TempDir;

SampleHeader Sample(uint8_t bits, int32_t length) {
  SampleHeader header;
  header.bits = bits;
  header.rate = 22050;
  header.length = length;
  header.loopEnd = length - 1;
  return header;
}

// Signal values at the top of the 16-bit word: silence, both extremes, and two more.
std::vector<int16_t> Signals(uint8_t bits) {
  std::vector<int16_t> signals = {0, -32768, 32767, 0x1234, -0x1234};
  if (bits <= 8) {
    for (int16_t& s : signals) s = static_cast<int16_t>(s & 0xFF00);
  }
  return signals;
}

// The first tag of every format that reads and writes files.
std::vector<std::string> FileFormats() {
  std::vector<std::string> tags;
  for (const FormatDescriptor* format : AllFormats()) {
    if (format->readable && format->openWriter != nullptr) tags.emplace_back(format->tags[0]);
  }
  return tags;
}

// The width the format stores samples of this width in (SMP: always 16 bits).
uint8_t StoredBits(const std::string& tag, uint8_t bits) {
  SampleHeader header = Sample(bits, 1);
  const FormatDescriptor* format = FindFormat(tag);
  if (format->settleHeader != nullptr) format->settleHeader(header);
  return format->maxBits < header.bits ? format->maxBits : header.bits;
}

TEST(ConversionPairs, SamplesKeepTheirValuesBetweenEveryPairOfFormats) {
  const std::vector<std::string> formats = FileFormats();
  TempDir dir;
  for (uint8_t bits : {8, 16}) {
    for (const std::string& from : formats) {
      const uint8_t sourceBits = StoredBits(from, bits);
      std::vector<uint16_t> stored;
      for (int16_t s : Signals(sourceBits)) stored.push_back(test::WordOf(s, from, sourceBits));
      std::string source = dir / ("SOURCE." + from);
      ASSERT_EQ(test::WriteSampleFile(source, Sample(sourceBits, 5), stored), kOk) << from;
      for (const std::string& to : formats) {
        std::string destination = dir / ("DEST." + to);
        ASSERT_EQ(test::ConvertWithLibrary(source, destination), kOk) << from << " to " << to;
        SampleHeader header;
        std::vector<uint16_t> words;
        ASSERT_EQ(test::ReadSampleFile(destination, header, words), kOk) << from << " to " << to;
        ASSERT_EQ(words.size(), 5u);
        for (size_t i = 0; i < words.size(); ++i) {
          EXPECT_EQ(test::SignalOf(words[i], to, header.bits), Signals(sourceBits)[i])
              << int(bits) << "-bit " << from << " to " << to << " sample " << i;
        }
      }
    }
  }
}

// The stored bytes of one sample after a conversion (the data follow the header).
std::vector<unsigned char> ConvertedData(const std::string& from, uint8_t fromBits, uint16_t word,
                                         const std::string& to, uint8_t newBits = 0) {
  TempDir dir;
  std::string source = dir / ("IN." + from);
  std::string destination = dir / ("OUT." + to);
  EXPECT_EQ(test::WriteSampleFile(source, Sample(fromBits, 1), {word}), kOk);
  EXPECT_EQ(test::ConvertWithLibrary(source, destination, newBits), kOk);
  std::vector<unsigned char> bytes = ReadBytes(destination);
  size_t size = to == "SMP" || (newBits ? newBits : fromBits) > 8 ? 2 : 1;
  // KWM ends with the data; WAV data follow the canonical header (a loop's smpl chunk
  // comes after them).
  size_t at = to == "SMP" ? 116 : to == "WAV" ? 44 : bytes.size() - size;
  return std::vector<unsigned char>(bytes.begin() + at, bytes.begin() + at + size);
}

TEST(ConversionPairs, WorkedByteExamples) {
  using B = std::vector<unsigned char>;
  EXPECT_EQ(ConvertedData("WAV", 16, 0x0000, "KWM"), (B{0x00, 0x80}));
  EXPECT_EQ(ConvertedData("WAV", 16, 0x8000, "KWM"), (B{0x00, 0x00}));
  EXPECT_EQ(ConvertedData("WAV", 8, 0x8000, "SMP"), (B{0x00, 0x00}));
  EXPECT_EQ(ConvertedData("WAV", 8, 0xFF00, "SMP"), (B{0x00, 0x7F}));
  EXPECT_EQ(ConvertedData("WAV", 16, 0x1234, "KWM", 8), (B{0x92}));
  EXPECT_EQ(ConvertedData("WAV", 16, 0x1234, "SMP"), (B{0x34, 0x12}));
  EXPECT_EQ(ConvertedData("SDS", 16, 0x1234, "KWM"), (B{0x34, 0x12}));
  for (const char* from : {"SDS", "KWM", "WAV"}) {
    for (const char* to : {"KWM", "WAV"}) {
      EXPECT_EQ(ConvertedData(from, 8, 0x9200, to), (B{0x92})) << from << " to " << to;
    }
  }
}

}  // namespace
}  // namespace kwm
