// WAV files: the canonical 44-byte header, the chunk walk of the reader and its failures.
#include <gtest/gtest.h>

#include "formats/formats.hpp"
#include "tests/support/format_fixture.hpp"

namespace kwm {
namespace {

using test::AppendLong;
using test::AppendWord;
using test::Bytes;
using test::LongAt;
using test::Prefix;
using test::ReadHeaderFrom;
using test::ReadResult;
using test::ScratchFile;
using test::WordAt;

// Builds a header that carries only the fields a WAV file stores, so that a header written from it
// compares equal to one read back.
SampleHeader WavSample(uint8_t bits, int32_t rate, int32_t length, uint8_t channels = 1) {
  SampleHeader header;
  header.bits = bits;
  header.rate = rate;
  header.length = length;
  header.channels = channels;
  header.loopType = LoopOff;  // what a WAV file without smpl chunk reads as
  return header;
}

// Returns the bytes WriteWavHeader puts into a scratch file; a failed ASSERT inside the lambda
// only leaves the lambda, but it still marks the test as failed.
Bytes WrittenHeader(const SampleHeader& header) {
  ScratchFile scratch;
  return scratch.WrittenBy([&](File& file) { ASSERT_EQ(WriteWavHeader(file, header), kOk); });
}

// Pieces of hand-made files.
Bytes Chunk(std::string_view id, uint32_t size, size_t bodyBytes) {
  // The declared size and the body length are independent, so a case can claim more bytes than
  // follow (0x7FFFFFF0) or supply an odd size's pad byte itself (25 declared, 26 written).
  Bytes bytes;
  test::Append(bytes, id);
  AppendLong(bytes, size);
  bytes.resize(bytes.size() + bodyBytes, 0x5A);
  return bytes;
}

// Derives the byte rate and block alignment the way a writer would: at 8000 Hz mono 16 bits, the
// byte rate is 16000 and the alignment is 2.
Bytes FormatChunk(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits,
                  uint32_t size = 16) {
  Bytes bytes;
  test::Append(bytes, "fmt ");
  AppendLong(bytes, size);
  AppendWord(bytes, code);
  AppendWord(bytes, channels);
  AppendLong(bytes, rate);
  AppendLong(bytes, rate * channels * bits / 8);
  // Rounds up to whole bytes, so 12 bits mono gives an alignment of 2.
  AppendWord(bytes, static_cast<uint16_t>((bits * channels + 7) / 8));
  AppendWord(bytes, bits);
  // 18 adds 2 zero bytes and 40 adds 24, so an extensible chunk built here has an all-zero
  // extension; sizes of 1024 or more write only the 16-byte body, so the chunk runs past the end
  // of the file.
  if (size > 16 && size < 1024) bytes.resize(bytes.size() + (size - 16), 0);  // else cut short
  return bytes;
}

// The RIFF preamble is 12 bytes and chunks follow back to back, so the first chunk starts at
// offset 12.
Bytes WavFile(std::initializer_list<Bytes> chunks) {
  Bytes bytes;
  test::Append(bytes, "RIFF");
  AppendLong(bytes, 0);  // not looked at
  test::Append(bytes, "WAVE");
  for (const Bytes& chunk : chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

// Declares a data size but holds no bytes, so the length the reader reports can come only from the
// declared size.
Bytes DataChunk(uint32_t size) {
  return Chunk("data", size, 0);
}

// Runs ReadWavHeader on the bytes; the extras are ignored, and the result carries the code, the
// header and the file position after the read.
ReadResult Read(const Bytes& bytes) {
  return ReadHeaderFrom(bytes, [](File& file, SampleHeader& header, SmpExtras&) {
    return ReadWavHeader(file, header);
  });
}

// The canonical layout puts the data header directly after a 16-byte fmt chunk, so the header is
// 44 bytes long; with 1000 samples of 2 bytes, the data size is 2000 and the byte rate is 22050 ×
// 2 = 44100.
TEST(WavFile, CanonicalHeaderOfAMono16BitSample) {
  Bytes bytes = WrittenHeader(WavSample(16, 22050, 1000));
  Bytes expected;
  test::Append(expected, "RIFF");
  // 2036 is 4 bytes of "WAVE", plus 24 bytes of fmt chunk, plus 8 bytes of data chunk header, plus
  // the 2000 data bytes.
  AppendLong(expected, 2036);
  test::Append(expected, "WAVEfmt ");
  AppendLong(expected, 16);
  AppendWord(expected, 1);
  AppendWord(expected, 1);
  AppendLong(expected, 22050);
  AppendLong(expected, 44100);
  AppendWord(expected, 2);
  AppendWord(expected, 16);
  test::Append(expected, "data");
  AppendLong(expected, 2000);
  EXPECT_EQ(bytes, expected);
}

// The byte rate uses the exact width (10000 × 12 / 8 = 15000; 48000 × 20 / 8 = 120000), while the
// alignment rounds up to whole bytes (12 bits → 2, 20 → 3, 4 → 1).
TEST(WavFile, DerivedHeaderNumbersByWidth) {
  const struct {
    uint8_t bits;
    int32_t rate;
    uint8_t channels;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint32_t dataSize;  // for 1000 samples
  } cases[] = {
      {12, 10000, 1, 15000, 2, 2000},  {8, 22050, 1, 22050, 1, 1000},
      {4, 8000, 1, 4000, 1, 1000},     {16, 44100, 2, 176400, 4, 2000},
      {20, 48000, 1, 120000, 3, 3000}, {24, 48000, 1, 144000, 3, 3000},
      {32, 48000, 1, 192000, 4, 4000},
  };
  for (const auto& c : cases) {
    Bytes bytes = WrittenHeader(WavSample(c.bits, c.rate, 1000, c.channels));
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(LongAt(bytes, 4), 36 + c.dataSize) << int(c.bits);
    EXPECT_EQ(LongAt(bytes, 28), c.byteRate) << int(c.bits);
    EXPECT_EQ(WordAt(bytes, 32), c.blockAlign) << int(c.bits);
    EXPECT_EQ(WordAt(bytes, 34), c.bits);
    EXPECT_EQ(LongAt(bytes, 40), c.dataSize) << int(c.bits);
  }
}

// Widths that share a container with a neighbour, such as 9 and 16 in 2 bytes, still read back
// exactly, so the reported bits come from the bits field and not from the alignment; position 44
// is the first sample byte.
TEST(WavFile, HeaderRoundTripAtEveryWidth) {
  for (uint8_t bits : {1, 8, 9, 12, 16, 17, 20, 24, 25, 32}) {
    ReadResult r = Read(WrittenHeader(WavSample(bits, 32000, 777)));
    ASSERT_EQ(r.code, kOk) << int(bits);
    EXPECT_EQ(r.header.bits, bits);
    EXPECT_EQ(r.header.rate, 32000);
    EXPECT_EQ(r.header.length, 777) << int(bits);
    EXPECT_EQ(r.header.channels, 1);
    EXPECT_EQ(r.position, 44);
  }
}

// Without a smpl chunk, the loop spans the whole sample, 0 to length − 1 = 999.
TEST(WavFile, ReaderFillsOnlyWhatWavCarries) {
  ReadResult r = Read(WrittenHeader(WavSample(16, 22050, 1000)));
  ASSERT_EQ(r.code, kOk);
  EXPECT_TRUE(r.header.name.empty());
  EXPECT_TRUE(r.header.note.empty());  // the note the caller gave: none
  EXPECT_EQ(r.header.loopStart, 0);
  EXPECT_EQ(r.header.loopEnd, 999);
  EXPECT_EQ(r.header.loopType, LoopOff);
  EXPECT_EQ(r.header.channel, 0);
  EXPECT_EQ(r.header.number, 0);
}

TEST(WavFile, ChunkWalkAndLengths) {
  // Offsets: a 26-byte LIST gives 12 + 34 + 24 + 8 = 78; junk declared as 25 still ends at 78, so
  // odd sizes skip a pad byte; fact gives 12 + 24 + 12 + 8 = 56; data before fmt reports 20, the
  // data start, even though fmt is read later; an 18-byte fmt gives 46.
  const struct {
    const char* what;
    Bytes file;
    int32_t length;
    uint8_t channels;
    int64_t dataOffset;
  } cases[] = {
      {"LIST before fmt",
       WavFile({Chunk("LIST", 26, 26), FormatChunk(1, 1, 8000, 16), DataChunk(200)}), 100, 1, 78},
      {"odd chunk and pad",
       WavFile({Chunk("junk", 25, 26), FormatChunk(1, 1, 8000, 16), DataChunk(200)}), 100, 1, 78},
      {"fact between fmt and data",
       WavFile({FormatChunk(1, 1, 8000, 16), Chunk("fact", 4, 4), DataChunk(200)}), 100, 1, 56},
      {"data before fmt", WavFile({Chunk("data", 200, 200), FormatChunk(1, 1, 8000, 16)}), 100, 1,
       20},
      {"odd chunk without its pad byte last",
       WavFile({FormatChunk(1, 1, 8000, 16), DataChunk(200), Chunk("LIST", 3, 3)}), 100, 1, 44},
      {"fmt of 18 bytes", WavFile({FormatChunk(1, 1, 8000, 16, 18), DataChunk(200)}), 100, 1, 46},
      {"odd data size", WavFile({FormatChunk(1, 1, 8000, 16), DataChunk(2001)}), 1000, 1, 44},
      {"8 bits", WavFile({FormatChunk(1, 1, 8000, 8), DataChunk(2001)}), 2001, 1, 44},
      {"stereo", WavFile({FormatChunk(1, 2, 8000, 16), DataChunk(4000)}), 1000, 2, 44},
      {"24 bits", WavFile({FormatChunk(1, 1, 8000, 24), DataChunk(3000)}), 1000, 1, 44},
      {"32 bits", WavFile({FormatChunk(1, 1, 8000, 32), DataChunk(3000)}), 750, 1, 44},
  };
  // Lengths are frames in whole containers: 2001 bytes at 16 bits give 1000, dropping the odd
  // byte; 4000 stereo bytes give 4000 / 4 = 1000; 3000 bytes at 32 bits give 750.
  for (const auto& c : cases) {
    ReadResult r = Read(c.file);
    ASSERT_EQ(r.code, kOk) << c.what;
    EXPECT_EQ(r.header.length, c.length) << c.what;
    EXPECT_EQ(r.header.channels, c.channels) << c.what;
    EXPECT_EQ(r.header.rate, 8000) << c.what;
    EXPECT_EQ(r.position, c.dataOffset) << c.what;
  }
}

TEST(WavFile, EveryReaderError) {
  Bytes notRiff = WavFile({FormatChunk(1, 1, 8000, 16), DataChunk(0)});
  // A lowercase 'r' breaks the "RIFF" id; byte 11 is the last letter of "WAVE".
  notRiff[0] = 'r';
  Bytes notWave = WavFile({FormatChunk(1, 1, 8000, 16), DataChunk(0)});
  notWave[11] = 'v';
  // A file that ends right after a four-byte chunk id is treated as having no fmt chunk, while an
  // id cut to two bytes is a read failure; float at 16 bits is illegal, whereas A-law and ADPCM
  // are only non-PCM.
  const struct {
    const char* what;
    Bytes file;
    ErrorCode code;
  } cases[] = {
      {"not RIFF", notRiff, kNotRiffFile},
      {"not WAVE", notWave, kNotWaveFile},
      {"only the RIFF preamble", WavFile({}), kMissingFmt},
      {"no fmt chunk", WavFile({Chunk("LIST", 4, 4), DataChunk(0)}), kMissingFmt},
      {"no data chunk", WavFile({FormatChunk(1, 1, 8000, 16), Chunk("fact", 4, 4)}), kMissingData},
      {"A-law", WavFile({FormatChunk(6, 1, 8000, 8), DataChunk(0)}), kNotPcm},
      {"ADPCM", WavFile({FormatChunk(2, 1, 8000, 4), DataChunk(0)}), kNotPcm},
      {"float of 16 bits", WavFile({FormatChunk(3, 1, 8000, 16), DataChunk(0)}), kIllegalFormat},
      {"chunk size beyond the file before fmt",
       WavFile({Chunk("junk", 0xFFFFFFF0, 0), FormatChunk(1, 1, 8000, 16), DataChunk(200)}),
       kCantRead},
      {"extensible", WavFile({FormatChunk(0xFFFE, 1, 8000, 24, 40), DataChunk(0)}), kNotPcm},
      {"no channels", WavFile({FormatChunk(1, 0, 8000, 16), DataChunk(100)}), kIllegalFormat},
      {"256 channels", WavFile({FormatChunk(1, 256, 8000, 16), DataChunk(100)}), kIllegalFormat},
      {"0 bits", WavFile({FormatChunk(1, 1, 8000, 0), DataChunk(100)}), kIllegalFormat},
      {"33 bits", WavFile({FormatChunk(1, 1, 8000, 33), DataChunk(100)}), kIllegalFormat},
      {"chunk longer than the file", WavFile({Chunk("LIST", 0x7FFFFFFF, 10)}), kCantRead},
      {"fmt extra longer than the file", WavFile({FormatChunk(1, 1, 8000, 16, 0x7FFFFFFF)}),
       kCantRead},
      {"file ends after a chunk id", WavFile({Bytes{'L', 'I', 'S', 'T'}}), kMissingFmt},
      {"chunk id cut short", WavFile({Bytes{'f', 'm'}}), kCantRead},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.file).code, c.code) << c.what;
}

TEST(WavFile, HeaderCutAnywhere) {
  const Bytes whole =
      WavFile({Chunk("LIST", 25, 26), FormatChunk(1, 1, 8000, 16, 18), DataChunk(0)});
  // The preamble is 12 bytes, plus an 8-byte LIST header, plus 26 body bytes (25 declared and
  // padded), so fmt starts at 46 and its 26 bytes end at 72, where the data chunk begins.
  const size_t fmtStart = 12 + 8 + 26;
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // A file that ends between chunks, or right after an identifier the reader does not
    // need, lacks its fmt chunk, or after the fmt chunk its data chunk; every other cut
    // is a truncated file.
    bool betweenChunks = cut == 12 || cut == 16 || cut == fmtStart;
    // Offset 12 is after the preamble, 16 is after the LIST id alone, and 46 is after the LIST
    // chunk, so each of these lacks fmt; 72 lacks only data; a cut after the "fmt " or "data" id
    // still fails to read.
    ErrorCode expected = betweenChunks ? kMissingFmt : cut == fmtStart + 26 ? kMissingData : kCantRead;
    EXPECT_EQ(Read(Prefix(whole, cut)).code, expected) << cut;
  }
  EXPECT_EQ(Read(whole).code, kOk);
}

}  // namespace
}  // namespace kwm
