// What today's tools write: float and extensible WAV, several channels, smpl loops,
// AIFF and AIFF-C, and samples of more than 16 bits kept to the last bit on every path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/codec.hpp"
#include "formats/file_sink.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"
#include "formats/sds_layout.hpp"
#include "tests/formats/chunk_files.hpp"
#include "tests/support/format_fixture.hpp"

namespace kwm::test {
namespace {

// memcpy takes each float's IEEE bit pattern, which is then appended as one 32-bit word in the
// fixture's byte order.
Bytes Floats(std::initializer_list<float> values) {
  Bytes b;
  for (float v : values) {
    uint32_t raw;
    std::memcpy(&raw, &v, 4);
    AppendLong(b, raw);
  }
  return b;
}

// Appends the low 32 bits before the high 32 bits, the order of a little-endian double.
Bytes Doubles(std::initializer_list<double> values) {
  Bytes b;
  for (double v : values) {
    uint64_t raw;
    std::memcpy(&raw, &v, 8);
    AppendLong(b, static_cast<uint32_t>(raw));
    AppendLong(b, static_cast<uint32_t>(raw >> 32));
  }
  return b;
}

TEST(WideFormats, WavEncodingsReadToTheirSamples) {
  // Floats scale by 2^23: 0.5 → 0x400000; values outside −1 to 1 clip; 3/2^25 gives 0.75 of a
  // step, which rounds to 1; 0.999999999 rounds to 2^23 and clips to 0x7FFFFF. With 20 valid bits,
  // 0x543210 shifts down by 4 to 0x54321. Mixes average and round halves up: (1 + 2) / 2 → 2, (−1
  // − 2) / 2 → −1, (−32768 + 32767) / 2 → 0; unsigned 8-bit 0x80 and 0x81 are 0 and 1, so they
  // give 0.5 → 1.
  const struct {
    const char* what;
    Bytes file;
    uint8_t take;
    uint8_t bits;
    std::vector<int64_t> samples;
  } cases[] = {
      {"float 32: scaled to 24 bits, rounded (0.75 of a step is 1), clipped, NaN silent",
       Riff({Fmt(3, 1, 32), LeChunk("data", Floats({0.5f, -1.0f, 1.0f, 1.5f, -2.0f, NAN,
                                                     3.0f / 33554432.0f, -0.25f}))}),
       1, 24, {0x400000, -0x800000, 0x7FFFFF, 0x7FFFFF, -0x800000, 0, 1, -0x200000}},
      {"float 64", Riff({Fmt(3, 1, 64), LeChunk("data", Doubles({0.5, -0.5, 0.999999999}))}), 1,
       24, {0x400000, -0x400000, 0x7FFFFF}},
      {"extensible float", Riff({Fmt(0xFFFE, 1, 32, 32, 3), LeChunk("data", Floats({-0.5f}))}),
       1, 24, {-0x400000}},
      {"extensible 20 valid bits in 24",
       Riff({Fmt(0xFFFE, 1, 24, 20, 1), LeChunk("data", Bytes{0x10, 0x32, 0x54, 0xF0, 0xFF, 0xFF})}),
       1, 20, {0x54321, -1}},
      {"extensible 32 bits",
       Riff({Fmt(0xFFFE, 1, 32, 32, 1), LeChunk("data", Bytes{0x78, 0x56, 0x34, 0x12})}), 1, 32,
       {0x12345678}},
      {"stereo, left", Riff({Fmt(1, 2, 16), LeChunk("data", Words16({1, 2, -3, -4}))}), 1, 16,
       {1, -3}},
      {"stereo, right", Riff({Fmt(1, 2, 16), LeChunk("data", Words16({1, 2, -3, -4}))}), 2, 16,
       {2, -4}},
      {"stereo mix rounds halves upwards",
       Riff({Fmt(1, 2, 16), LeChunk("data", Words16({1, 2, -1, -2, 32767, 32767, -32768, 32767}))}),
       kMixChannels, 16, {2, -1, 32767, 0}},
      {"three channels, the third", Riff({Fmt(1, 3, 16), LeChunk("data", Words16({1, 2, 3}))}), 3,
       16, {3}},
      {"8-bit stereo mix of unsigned samples",
       Riff({Fmt(1, 2, 8), LeChunk("data", Bytes{0x00, 0xFF, 0x80, 0x81})}), kMixChannels, 8,
       {0, 1}},
      {"24-bit stereo mix",
       Riff({Fmt(1, 2, 24), LeChunk("data", Bytes{0x01, 0x00, 0x00, 0x02, 0x00, 0x00})}),
       kMixChannels, 24, {2}},
      {"chunks before, between and after",
       Riff({LeChunk("JUNK", Bytes(3, 0)), LeChunk("bext", Bytes(10, 1)), Fmt(1, 1, 16),
             LeChunk("LIST", Bytes(5, 2)), LeChunk("fact", Bytes(4, 0)),
             LeChunk("data", Words16({7, -7})), LeChunk("id3 ", Bytes(9, 3))}),
       1, 16, {7, -7}},
  };
  // take selects a channel counting from 1, or kMixChannels for the average of all channels.
  for (const auto& c : cases) {
    Decoded d = Decode(c.file, "WAV", c.take);
    ASSERT_EQ(d.code, kOk) << c.what;
    EXPECT_EQ(d.header.bits, c.bits) << c.what;
    EXPECT_EQ(d.samples, c.samples) << c.what;
  }
}

Bytes Smpl(uint32_t note, uint32_t loops, uint32_t type, uint32_t start, uint32_t end) {
  Bytes b;
  // These are the smpl chunk's nine fixed fields: the third is the sample period in nanoseconds at
  // 44100 Hz, the fourth the unity note and the eighth the loop count.
  for (uint32_t v : {0u, 0u, 22675u, note, 0u, 0u, 0u, loops, 0u}) AppendLong(b, v);
  for (uint32_t i = 0; i < loops; ++i) {
    // Each loop is six fields: id, type (0 forward, 1 alternating, 2 backward), start, end and two
    // zeros.
    for (uint32_t v : {0u, type, start, end, 0u, 0u}) AppendLong(b, v);
  }
  return LeChunk("smpl", b);
}

TEST(WideFormats, WavSmplGivesTheFirstLoopAndTheNote) {
  const Bytes data = LeChunk("data", Bytes(200, 0));
  const struct {
    const char* what;
    Bytes file;
    uint8_t loopType;
    int32_t start, end;
    int16_t note;
  } cases[] = {
      {"forward", Riff({Fmt(1, 1, 16), data, Smpl(64, 1, 0, 10, 50)}), LoopForward, 10, 50, 64},
      {"alternating, before fmt", Riff({Smpl(60, 2, 1, 5, 6), Fmt(1, 1, 16), data}),
       LoopAlternating, 5, 6, 60},
      {"backward reads as forward", Riff({Fmt(1, 1, 16), data, Smpl(61, 1, 2, 1, 99)}),
       LoopForward, 1, 99, 61},
      {"no loops: only the note", Riff({Fmt(1, 1, 16), data, Smpl(62, 0, 0, 0, 0)}), LoopOff, 0,
       99, 62},
      {"no smpl", Riff({Fmt(1, 1, 16), data}), LoopOff, 0, 99, -1},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.file, "WAV");
    ASSERT_EQ(d.code, kOk) << c.what;
    EXPECT_EQ(d.header.loopType, c.loopType) << c.what;
    EXPECT_EQ(d.header.loopStart, c.start) << c.what;
    EXPECT_EQ(d.header.loopEnd, c.end) << c.what;
    EXPECT_EQ(d.header.midiNote, c.note) << c.what;
  }
}

// A whole file written as the converter writes it, through the format's file sink.
Bytes WrittenFile(std::string_view tag, const SampleHeader& header, const SampleBlock& block) {
  ScratchFile scratch;
  const FormatDescriptor* format = FindFormat(tag);
  // The copy lives on the heap and is the one converted, so the caller's block stays as built for
  // the expected values.
  auto taken = std::make_unique<SampleBlock>(block);  // the sink converts it in place
  return scratch.WrittenBy([&](File& file) {
    SmpExtras extras;
    FileSink sink(file, *format, extras);
    // The sink must see Begin, then Take, then Finish.
    ASSERT_EQ(sink.Begin(header), kOk);
    ASSERT_EQ(sink.Take(*taken), kOk);
    ASSERT_EQ(sink.Finish(), kOk);
  });
}

// Samples of `bits` in the convention of the tag, every bit of the width used.
std::unique_ptr<SampleBlock> WideBlock(std::string_view tag, uint8_t bits, uint16_t n) {
  auto block = std::make_unique<SampleBlock>();
  block->count = n;
  block->wide = bits > 16;
  // Keeps the top `bits` bits of 32 (20 → 0xFFFFF000); 32 is handled apart because a shift by 32
  // is undefined.
  const uint32_t keep = bits >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
  for (uint16_t i = 0; i < n; ++i) {
    // The product wraps modulo 2^32, giving each sample a different pattern across all kept bits.
    uint32_t v = (0x9E3779B9u * (i + 1u)) & keep;
    // A sample is left-aligned in 32 bits: words hold the high half and lows the low half.
    block->words[i] = static_cast<uint16_t>(v >> 16);
    block->lows[i] = static_cast<uint16_t>(v & 0xFFFF);
  }
  SetBlockSignedness(*block, std::string(tag), bits);
  return block;
}

std::vector<int64_t> Expected(const SampleBlock& block, bool twos, uint8_t bits) {
  std::vector<int64_t> out;
  for (uint16_t i = 0; i < block.count; ++i) {
    // Rebuilds the left-aligned 32-bit value and flips the top bit of offset binary to get two's
    // complement; the sign-extending shift then brings it to the width, e.g. 8 bits of offset
    // 0x92000000 → 0x12000000 → 0x12.
    uint32_t v = uint32_t{block.words[i]} << 16 | LowBits(block, i);
    if (!twos) v ^= 0x80000000u;
    out.push_back(static_cast<int32_t>(v) >> (32 - bits));
  }
  return out;
}

// Every format of the table that writes files of up to 32 bits.
std::vector<std::string_view> WideFileFormats() {
  std::vector<std::string_view> tags;
  for (const FormatDescriptor* format : AllFormats()) {
    // Takes each readable format that has a writer and a 32-bit limit, and uses its first tag.
    if (format->readable && format->openWriter != nullptr && format->maxBits == 32) {
      tags.push_back(format->tags[0]);
    }
  }
  return tags;
}

TEST(WideFormats, EveryBitSurvivesEachWriterAndItsReader) {
  for (std::string_view tag : WideFileFormats()) {
    for (uint8_t bits : {8, 12, 16, 17, 20, 24, 28, 32}) {
      for (uint8_t loopType : {LoopOff, LoopForward, LoopAlternating}) {
        SampleHeader header;
        header.bits = bits;
        header.rate = 44100;
        header.length = 41;  // odd: 8-bit data need a pad byte before a following chunk
        header.loopType = loopType;
        header.loopStart = 3;
        header.loopEnd = 39;
        header.midiNote = 67;
        // settleHeader lets the format adjust the header before writing, as KWM does by picking a
        // version from the width.
        if (FindFormat(tag)->settleHeader != nullptr) FindFormat(tag)->settleHeader(header);
        auto block = WideBlock(tag, bits, 41);
        Decoded d = Decode(WrittenFile(tag, header, *block), tag);
        SCOPED_TRACE(std::string(tag) + " " + std::to_string(bits) + " loop " +
                     std::to_string(loopType));
        ASSERT_EQ(d.code, kOk);
        EXPECT_EQ(d.header.bits, bits);
        EXPECT_EQ(d.header.rate, 44100);
        EXPECT_EQ(d.header.length, 41);
        // Expected values follow the tag's own signedness at that width, so offset-binary and
        // two's-complement formats are both checked bit for bit.
        EXPECT_EQ(d.samples, Expected(*block, IsTwosComplement(std::string(tag), bits), bits));
        if (tag != "KWM") {
          EXPECT_EQ(d.header.loopType, loopType);
          if (loopType != LoopOff) {
            EXPECT_EQ(d.header.loopStart, 3);
            EXPECT_EQ(d.header.loopEnd, 39);
            // The note travels in WAV's smpl and AIFF's INST; FLAC's comments hold none.
            if (tag != "FLA") {
              EXPECT_EQ(d.header.midiNote, 67);
            }
          }
        }
      }
    }
  }
}

TEST(WideFormats, WavWithoutLoopKeepsTheCanonicalHeaderAndALoopAddsSmplAfterTheData) {
  SampleHeader header;
  header.bits = 16;
  header.rate = 22050;
  header.length = 2;
  header.loopType = LoopOff;
  auto block = WideBlock("WAV", 16, 2);
  // 44 header bytes plus 2 samples of 2 bytes; without a loop, no smpl chunk is added.
  EXPECT_EQ(WrittenFile("WAV", header, *block).size(), 48u);
  header.loopType = LoopAlternating;
  header.loopStart = 0;
  header.loopEnd = 1;
  Bytes looped = WrittenFile("WAV", header, *block);
  // The smpl chunk is 8 header bytes plus 36 fixed bytes plus 24 for one loop, so 68 in all, and
  // its size field is 60.
  ASSERT_EQ(looped.size(), 48u + 68u);
  // The RIFF size covers everything after its first 8 bytes, here 116 − 8 = 108.
  EXPECT_EQ(LongAt(looped, 4), looped.size() - 8);
  EXPECT_EQ(Bytes(looped.begin() + 48, looped.begin() + 52), (Bytes{'s', 'm', 'p', 'l'}));
  EXPECT_EQ(LongAt(looped, 52), 60u);
  EXPECT_EQ(LongAt(looped, 56 + 12), 60u);  // unity note: middle C when none is known
  EXPECT_EQ(LongAt(looped, 56 + 28), 1u);   // one loop
  // The loop record starts at 56 + 36, so its type field is at 56 + 40 and its end at 56 + 48,
  // stored as the inclusive 1.
  EXPECT_EQ(LongAt(looped, 56 + 40), 1u);   // alternating
  EXPECT_EQ(LongAt(looped, 56 + 48), 1u);   // end, inclusive
}

TEST(WideFormats, KwmKeepsVersion1UpTo16BitsAndStoresWiderSamplesInVersion2) {
  for (uint8_t bits : {8, 16, 17, 24, 25, 32}) {
    SampleHeader header;
    header.bits = bits;
    header.length = 3;
    // settleHeader switches to version 2 only above 16 bits, and the layout then takes 1, 2, 3 or
    // 4 bytes by width.
    kKwmFormat.settleHeader(header);
    EXPECT_EQ(header.version, bits > 16 ? 2 : 1) << int(bits);
    EXPECT_EQ(LayoutOf("KWM", header).bytes, bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4)
        << int(bits);
  }
  // A version 1 file of 24 bits, as earlier versions wrote it: two bytes a sample.
  SampleHeader old;
  old.bits = 24;
  old.version = 1;
  // Version 1 keeps 2 bytes a sample even at 24 bits.
  EXPECT_EQ(LayoutOf("KWM", old).bytes, 2);
}

TEST(WideFormats, AiffLayoutsReadToTheirSamples) {
  Bytes floatData;
  for (float v : {0.5f, -0.25f}) {
    uint32_t raw;
    std::memcpy(&raw, &v, 4);
    AppendBig32(floatData, raw);
  }
  const struct {
    const char* what;
    Bytes file;
    uint8_t bits;
    std::vector<int64_t> samples;
    ErrorCode code;
  } cases[] = {
      {"AIFF 16, SSND before COMM with an offset",
       Form("AIFF", {Ssnd(3, Bytes{0x12, 0x34, 0xFF, 0xFE}), Comm(1, 2, 16)}), 16,
       {0x1234, -2}, kOk},
      {"AIFF 8 is signed", Form("AIFF", {Comm(1, 2, 8), Ssnd(0, Bytes{0x80, 0x7F})}), 8,
       {-128, 127}, kOk},
      {"AIFF 24", Form("AIFF", {Comm(1, 1, 24), Ssnd(0, Bytes{0x80, 0x00, 0x01})}), 24,
       {-0x7FFFFF}, kOk},
      {"AIFF 12 in two bytes", Form("AIFF", {Comm(1, 1, 12), Ssnd(0, Bytes{0x12, 0x30})}), 12,
       {0x123}, kOk},
      {"AIFC NONE", Form("AIFC", {Comm(1, 1, 16, "NONE"), Ssnd(0, Bytes{0x01, 0x02})}), 16,
       {0x0102}, kOk},
      {"AIFC sowt", Form("AIFC", {Comm(1, 1, 16, "sowt"), Ssnd(0, Bytes{0x01, 0x02})}), 16,
       {0x0201}, kOk},
      {"AIFC fl32", Form("AIFC", {Comm(1, 2, 32, "fl32"), Ssnd(0, floatData)}), 24,
       {0x400000, -0x200000}, kOk},
      {"AIFC ulaw", Form("AIFC", {Comm(1, 1, 16, "ulaw"), Ssnd(0, Bytes{0, 0})}), 0, {},
       kUnknownCompression},
      {"no COMM", Form("AIFF", {Ssnd(0, Bytes{0, 0})}), 0, {}, kMissingComm},
      {"no SSND", Form("AIFF", {Comm(1, 1, 16)}), 0, {}, kMissingSound},
      {"not FORM", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}, 0, {}, kNotAiffFile},
      {"33 bits", Form("AIFF", {Comm(1, 1, 33), Ssnd(0, Bytes(5, 0))}), 0, {}, kIllegalFormat},
      {"cut inside COMM", Prefix(Form("AIFF", {Comm(1, 1, 16)}), 20), 0, {}, kCantRead},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.file, "AIFF");
    ASSERT_EQ(d.code, c.code) << c.what;
    // Failing cases are checked only for their error code.
    if (c.code != kOk) continue;
    EXPECT_EQ(d.header.rate, 44100) << c.what;
    EXPECT_EQ(d.header.bits, c.bits) << c.what;
    EXPECT_EQ(d.samples, c.samples) << c.what;
  }
}

Bytes Marks(uint32_t begin, uint32_t end) {
  Bytes b;
  // Two markers: id 1 at begin, named "ab" as a counted string padded to even length, and id 2 at
  // end with an empty name.
  AppendBig16(b, 2);
  AppendBig16(b, 1);
  AppendBig32(b, begin);
  Append(b, "\x02" "ab");  // name of 2 characters
  b.push_back(0);           // and the pad byte
  AppendBig16(b, 2);
  AppendBig32(b, end);
  b.push_back(0);  // empty name
  b.push_back(0);
  return BeChunk("MARK", b);
}

Bytes Inst(uint8_t note, uint16_t playMode) {
  // Base note, detune, low and high note, low and high velocity and a 2-byte gain, then the
  // sustain loop: play mode and markers 1 and 2; the release loop is all zeros.
  Bytes b = {note, 0, 0, 127, 1, 127, 0, 0};
  for (uint16_t v : {playMode, uint16_t{1}, uint16_t{2}, uint16_t{0}, uint16_t{0}, uint16_t{0}}) {
    AppendBig16(b, v);
  }
  return BeChunk("INST", b);
}

TEST(WideFormats, AiffSustainLoopFromInstAndMark) {
  const Bytes data = Ssnd(0, Bytes(200, 0));
  const struct {
    const char* what;
    Bytes file;
    uint8_t loopType;
    int32_t start, end;
    int16_t note;
  } cases[] = {
      {"forward, INST before MARK", Form("AIFF", {Comm(1, 100, 16), Inst(64, 1), Marks(10, 51), data}),
       LoopForward, 10, 50, 64},
      {"forward/backward after the data",
       Form("AIFF", {Comm(1, 100, 16), data, Marks(0, 100), Inst(60, 2)}), LoopAlternating, 0, 99,
       60},
      {"no looping", Form("AIFF", {Comm(1, 100, 16), data, Marks(0, 100), Inst(61, 0)}), LoopOff,
       0, 99, 61},
      {"end before begin", Form("AIFF", {Comm(1, 100, 16), data, Marks(50, 10), Inst(61, 1)}),
       LoopOff, 0, 99, 61},
      {"markers beyond 31 bits",
       Form("AIFF", {Comm(1, 100, 16), data, Marks(0x7FFFFFFF, 0x80000001), Inst(61, 1)}), LoopOff,
       0, 99, 61},
      {"no MARK", Form("AIFF", {Comm(1, 100, 16), data, Inst(61, 1)}), LoopOff, 0, 99, 61},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.file, "AIFF");
    ASSERT_EQ(d.code, kOk) << c.what;
    EXPECT_EQ(d.header.loopType, c.loopType) << c.what;
    EXPECT_EQ(d.header.loopStart, c.start) << c.what;
    EXPECT_EQ(d.header.loopEnd, c.end) << c.what;
    EXPECT_EQ(d.header.midiNote, c.note) << c.what;
  }
}

TEST(WideFormats, AiffRateIsWrittenAsTheExtendedFloatOfTheRate) {
  for (int32_t rate : {8000, 11025, 22050, 44100, 48000, 96000, 192000, 1}) {
    SampleHeader header;
    header.bits = 16;
    header.rate = rate;
    header.loopType = LoopOff;
    auto block = WideBlock("AIFF", 16, 0);
    Bytes file = WrittenFile("AIFF", header, *block);
    // 28 is where COMM's rate starts (12 + 8 + 2 + 4 + 2), and the exponent minus the bias 16383
    // is floor(log2 rate), e.g. 15 for 44100 and 0 for 1.
    const int top = static_cast<int>(std::floor(std::log2(rate)));
    EXPECT_EQ((file[28] << 8 | file[29]) - 16383, top) << rate;
    Decoded d = Decode(file, "AIFF");
    EXPECT_EQ(d.header.rate, rate);
  }
  // Rates a 32-bit field cannot hold read as unknown (0): 2^31 - 0.5 rounds up to 2^31.
  Bytes huge = Form("AIFF", {Comm(1, 0, 16), Ssnd(0, {})});
  const Bytes almost2To31 = {0x40, 0x1D, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0};
  std::copy(almost2To31.begin(), almost2To31.end(), huge.begin() + 28);
  EXPECT_EQ(Decode(huge, "AIFF").header.rate, 0);
  Bytes written = kRate44100;
  // 0x400E − 16383 = 15, and 0xAC44 is 44100 left-aligned in the mantissa.
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x40, 0x0E, 0xAC, 0x44}));
}

TEST(WideFormats, SdsPacketsCarryUpTo28Bits) {
  // Each width from 17 to 28 must survive encoding and decoding into packets; both sides are read
  // as offset binary, so the comparison is of the same bit patterns.
  for (uint8_t bits : {17, 20, 21, 22, 24, 28}) {
    auto in = WideBlock("SDS", bits, 30);
    PacketData data;
    EncodePacketData(*in, bits, data);
    auto out = std::make_unique<SampleBlock>();
    DecodePacketData(data, bits, *out);
    ASSERT_EQ(out->count, in->count) << int(bits);
    EXPECT_TRUE(out->wide);
    EXPECT_EQ(Expected(*out, false, bits), Expected(*in, false, bits)) << int(bits);
  }
}

}  // namespace
}  // namespace kwm::test
