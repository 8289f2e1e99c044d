// WAV files whose format chunk uses the extensible layout, as recording programs write
// them for samples wider than 16 bits.
#include <gtest/gtest.h>

#include "formats/block_pump.hpp"
#include "core/codec.hpp"
#include "formats/file_sink.hpp"
#include "formats/file_source.hpp"
#include "formats/formats.hpp"
#include "tests/support/format_fixture.hpp"

namespace kwm::test {
namespace {

// Mono data of 24 valid bits in 3-byte containers unless told otherwise.
Bytes ExtensibleWav(uint16_t subFormat, uint32_t formatSize = 40, uint16_t containerBits = 24,
                    uint16_t validBits = 24,
                    const Bytes& data = {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}) {
  const uint16_t containerBytes = static_cast<uint16_t>(containerBits / 8);
  Bytes b;
  Append(b, "RIFF");
  AppendLong(b, 0);
  Append(b, "WAVE");
  Append(b, "fmt ");
  AppendLong(b, formatSize);
  AppendWord(b, 0xFFFE);
  AppendWord(b, 1);          // channels
  AppendLong(b, 48000);      // rate
  AppendLong(b, 48000u * containerBytes);  // byte rate
  AppendWord(b, containerBytes);  // block alignment
  AppendWord(b, containerBits);   // bits
  AppendWord(b, 22);         // extension size
  AppendWord(b, validBits);       // valid bits
  AppendLong(b, 4);          // channel mask
  AppendWord(b, subFormat);  // sub-format GUID
  for (unsigned char c :
       {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
    b.push_back(c);
  }
  for (uint32_t i = 40; i < formatSize; ++i) b.push_back(0xEE);  // further extension bytes
  Append(b, "data");
  AppendLong(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(WavExtensible, PcmSubFormatReadsLikePcm) {
  for (uint32_t formatSize : {40u, 42u}) {
    ScratchFile scratch;
    auto file = scratch.Holding(ExtensibleWav(1, formatSize));
    SampleHeader header;
    ASSERT_EQ(ReadWavHeader(file, header), kOk) << formatSize;
    EXPECT_EQ(header.bits, 24);
    EXPECT_EQ(header.rate, 48000);
    EXPECT_EQ(header.length, 2);
    SampleBlock block;
    ASSERT_EQ(ReadSampleBlock(file, block, kTagWav, header.bits, 2), kOk);
    EXPECT_EQ(block.words[0], 0x1234);
    EXPECT_EQ(block.words[1], 0xFFFF);
  }
}

TEST(WavExtensible, OtherSubFormatsAndShortChunksAreNotPcm) {
  ScratchFile scratch;
  SampleHeader header;
  auto alawFile = scratch.Holding(ExtensibleWav(6));  // A-law
  EXPECT_EQ(ReadWavHeader(alawFile, header), kNotPcm);
  ScratchFile shortChunk;
  Bytes cut = ExtensibleWav(1, 40);
  PutLongAt(cut, 16, 18);  // a chunk too small to hold the sub-format
  auto cutFile = shortChunk.Holding(cut);
  EXPECT_EQ(ReadWavHeader(cutFile, header), kNotPcm);
}

class NeverStop final : public PumpWatcher {
 public:
  bool Moved(int32_t) override { return false; }
};

// Only a 1-byte container holds unsigned data: 8 valid bits in a 16-bit container are
// signed, and keep their values through a copy into an offset binary KWM file.
TEST(WavExtensible, FewValidBitsInAWideContainerAreSigned) {
  ScratchFile scratch;
  // Signed 16-bit containers: +0x12, -2, the most negative and the most positive 8-bit value.
  const Bytes data = {0x00, 0x12, 0x00, 0xFE, 0x00, 0x80, 0x00, 0x7F};
  auto file = scratch.Holding(ExtensibleWav(1, 40, 16, 8, data));
  SampleHeader header;
  ASSERT_EQ(ReadWavHeader(file, header), kOk);
  EXPECT_EQ(header.bits, 8);
  EXPECT_EQ(header.length, 4);
  EXPECT_EQ(header.stored.bytes, 2);
  EXPECT_TRUE(header.stored.twosComplement);

  ScratchFile destination;
  const Bytes written = destination.WrittenBy([&](platform::File& out) {
    SmpExtras extras;
    InitSmpExtras(extras, header);
    FileSink sink(out, kKwmFormat, extras);
    SampleHeader kwmHeader = header;
    kwmHeader.stored = DataLayout{};
    ASSERT_EQ(sink.Begin(kwmHeader), kOk);
    FileSource source(file, header, 100);
    NeverStop watcher;
    SampleBlock block;
    const PumpResult result = PumpBlocks(source, sink, header.length, 0, block, watcher);
    ASSERT_EQ(result.end, PumpEnd::kDone);
    ASSERT_EQ(sink.Finish(), kOk);
  });
  // KWM keeps 8-bit samples in one offset binary byte each, after the header.
  ASSERT_GE(written.size(), 4u);
  const Bytes samples(written.end() - 4, written.end());
  EXPECT_EQ(samples, (Bytes{0x92, 0x7E, 0x00, 0xFF}));
}

}  // namespace
}  // namespace kwm::test
