// SMP files: header, trailer with loops and markers, the in-place loop rewrite, and
// every reader failure.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/formats.hpp"
#include "tests/support/format_fixture.hpp"

namespace kwm {
namespace {

using test::Bytes;
using test::LongAt;
using test::Prefix;
using test::PutLongAt;
using test::ReadHeaderFrom;
using test::ReadResult;
using test::ScratchFile;
using test::WordAt;

// Writes whole SMP files (header, zeroed sample words, trailer) with the format's writers and
// reads them back through ReadSmpHeader. The header is a 22-byte magic with version, a 60-byte
// note, a 30-byte name and a 32-bit length, so samples start at 116; the trailer follows the
// 2-byte words and holds the first loop from the header, seven further loops, eight markers and
// more fields. The reader fills both the SampleHeader and the SmpExtras, and WriteSmpFirstLoop
// rewrites only the first loop of an existing file. Cut and altered copies map each failing check
// to its error code.
SampleHeader SmpSample(int32_t length) {
  SampleHeader header;
  header.name = "PIAN";
  header.note = "";
  header.bits = 16;
  header.rate = 22050;
  header.length = length;
  header.loopStart = 10;
  header.loopEnd = length - 1;
  header.loopType = LoopForward;
  return header;
}

// Every field differs from InitSmpExtras's defaults, so the round trip shows each one read from
// its own place.
SmpExtras CustomExtras() {
  SmpExtras extras;
  extras.reserved = 0xBEEF;
  extras.playbackNote = 60;
  extras.smpteOffset = 123456;
  extras.cycleSize = 512;
  extras.loopCount = 3;
  for (int i = 0; i < 7; ++i)
    extras.loops[i] = {i * 100, i * 100 + 50, static_cast<uint8_t>(i),
                       static_cast<uint16_t>(i + 1)};
  for (int i = 0; i < 8; ++i) {
    // Names are exactly 10 bytes without a terminator; index 8 takes the digit, giving "Marker #3
    // " for i = 3.
    std::memcpy(extras.markers[i].name, "Marker #0 ", 10);
    extras.markers[i].name[8] = static_cast<char>('0' + i);
    extras.markers[i].position = i * 7;
  }
  return extras;
}

// A whole SMP file: header, length zero words, trailer.
Bytes SmpFile(const SampleHeader& header, const SmpExtras& extras) {
  ScratchFile scratch;
  return scratch.WrittenBy([&](File& file) {
    ASSERT_EQ(WriteSmpHeader(file, header), kOk);
    Bytes data(2 * static_cast<size_t>(header.length), 0);
    ASSERT_EQ(file.Write(data.data(), data.size()), data.size());
    ASSERT_EQ(WriteSmpTrailer(file, header, extras), kOk);
  });
}

ReadResult Read(const Bytes& bytes) {
  return ReadHeaderFrom(bytes, [](File& file, SampleHeader& header, SmpExtras& extras) {
    return ReadSmpHeader(file, header, extras);
  });
}

TEST(SmpFile, LayoutOfASampleOf1000Words) {
  SmpExtras defaults;
  InitSmpExtras(defaults, SmpSample(1000));
  Bytes bytes = SmpFile(SmpSample(1000), defaults);
  // 116 header bytes, 2000 data bytes and a 215-byte trailer make 2331.
  ASSERT_EQ(bytes.size(), 2331u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 22), "SOUND SAMPLE DATA 2.1 ");
  EXPECT_EQ(std::string(bytes.begin() + 22, bytes.begin() + 82), std::string(60, ' '));
  EXPECT_EQ(std::string(bytes.begin() + 82, bytes.begin() + 112), "PIAN" + std::string(26, ' '));
  EXPECT_EQ(LongAt(bytes, 112), 1000u);
  // 116 + 2 * 1000: the trailer starts right after the sample words.
  const size_t t = 2116;  // the trailer
  EXPECT_EQ(WordAt(bytes, t), 0);
  EXPECT_EQ(LongAt(bytes, t + 2), 10u);
  EXPECT_EQ(LongAt(bytes, t + 6), 999u);
  EXPECT_EQ(bytes[t + 10], 1);  // forward
  EXPECT_EQ(WordAt(bytes, t + 11), 65535);
  // Seven more loops of 11 bytes each: 32-bit start, 32-bit end, a type byte, a 16-bit word.
  for (size_t loop = 0; loop < 7; ++loop) {
    size_t at = t + 13 + 11 * loop;
    EXPECT_EQ(LongAt(bytes, at), 0xFFFFFFFFu);  // unused
    EXPECT_EQ(LongAt(bytes, at + 4), 0u);
    EXPECT_EQ(bytes[at + 8], 0);
    EXPECT_EQ(WordAt(bytes, at + 9), 0);
  }
  for (size_t marker = 0; marker < 8; ++marker) {
    // Eight markers of 14 bytes each, starting at t + 90: a 10-byte name and a 32-bit position.
    size_t at = t + 90 + 14 * marker;
    EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + 10), "Untitled  ");
    EXPECT_EQ(LongAt(bytes, at + 10), 65535u);
  }
  // After the markers: a byte (64 in the defaults), the rate, then two 32-bit fields.
  EXPECT_EQ(bytes[t + 202], 64);
  EXPECT_EQ(LongAt(bytes, t + 203), 22050u);
  EXPECT_EQ(LongAt(bytes, t + 207), 0u);
  EXPECT_EQ(LongAt(bytes, t + 211), 0xFFFFFFFFu);
}

TEST(SmpFile, RoundTripKeepsFixedTextsAndEveryExtra) {
  SmpExtras written = CustomExtras();
  ReadResult r = Read(SmpFile(SmpSample(300), written));
  ASSERT_EQ(r.code, kOk);
  // The reader reads the trailer but leaves the file at the first sample word.
  EXPECT_EQ(r.position, 116);
  // Fixed-width texts come back with their space padding.
  EXPECT_EQ(r.header.name.str(), "PIAN" + std::string(26, ' '));
  EXPECT_EQ(r.header.note.str(), std::string(60, ' '));
  EXPECT_EQ(r.header.length, 300);
  EXPECT_EQ(r.header.bits, 16);
  EXPECT_EQ(r.header.rate, 22050);
  EXPECT_EQ(r.header.loopStart, 10);
  EXPECT_EQ(r.header.loopEnd, 299);
  EXPECT_EQ(r.header.loopType, LoopForward);
  EXPECT_EQ(r.header.channels, 1);
  EXPECT_EQ(r.extras.reserved, 0xBEEF);
  EXPECT_EQ(r.extras.playbackNote, 60);
  EXPECT_EQ(r.extras.smpteOffset, 123456);
  EXPECT_EQ(r.extras.cycleSize, 512);
  EXPECT_EQ(r.extras.loopCount, 3);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(r.extras.loops[i].start, written.loops[i].start);
    EXPECT_EQ(r.extras.loops[i].end, written.loops[i].end);
    EXPECT_EQ(r.extras.loops[i].type, written.loops[i].type);
    EXPECT_EQ(r.extras.loops[i].count, written.loops[i].count);
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(std::string(r.extras.markers[i].name, 10), std::string(written.markers[i].name, 10));
    EXPECT_EQ(r.extras.markers[i].position, i * 7);
  }
}

TEST(SmpFile, LongTextsAreCutToTheirFields) {
  SampleHeader header = SmpSample(0);
  header.name.Assign(std::string(40, 'N'));
  header.note.Assign(std::string(255, 'n'));
  ReadResult r = Read(SmpFile(header, SmpExtras{}));
  ASSERT_EQ(r.code, kOk);
  // The name is cut to its 30 bytes and the note to its 60.
  EXPECT_EQ(r.header.name.str(), std::string(30, 'N'));
  EXPECT_EQ(r.header.note.str(), std::string(60, 'n'));
}

TEST(SmpFile, FirstLoopCodes) {
  // 116 header bytes and no data, so the first loop's code byte is at trailer offset 10.
  const size_t code = 116 + 10;  // in the trailer of an empty sample
  for (auto [smpCode, loopType] : {std::pair<uint8_t, uint8_t>{0, LoopOff},
                                   {1, LoopForward},
                                   {2, LoopAlternating},
                                   {5, LoopForward},
                                   {255, LoopForward}}) {
    Bytes bytes = SmpFile(SmpSample(0), SmpExtras{});
    bytes[code] = smpCode;
    EXPECT_EQ(Read(bytes).header.loopType, loopType) << int(smpCode);
  }
  for (auto [loopType, smpCode] : {std::pair<uint8_t, uint8_t>{LoopOff, 0},
                                   {LoopForward, 1},
                                   {LoopAlternating, 2},
                                   {2, 1},  // no SMP code: forward, as the reader
                                   {99, 1}}) {
    SampleHeader header = SmpSample(0);
    header.loopType = loopType;
    // Loop types other than off, forward and alternating are written as 1, the same code the
    // reader maps unknown codes to.
    EXPECT_EQ(SmpFile(header, SmpExtras{})[code], smpCode) << int(loopType);
  }
}

TEST(SmpFile, FirstLoopIsRewrittenInPlace) {
  SmpExtras extras = CustomExtras();
  // 500 samples put the trailer at 116 + 1000 = 1116, so the first loop's start, end and code take
  // bytes 1118 to 1126.
  const Bytes original = SmpFile(SmpSample(500), extras);
  ScratchFile scratch;
  test::WriteBytes(scratch.path(), original);
  SampleHeader edited = SmpSample(500);
  edited.loopStart = 20;
  edited.loopEnd = 400;
  edited.loopType = LoopAlternating;
  {
    File file = platform::OpenForReadingAndWriting(scratch.path());
    ASSERT_EQ(WriteSmpFirstLoop(file, edited), kOk);
    ASSERT_TRUE(file.Close());
  }
  Bytes bytes = test::ReadBytes(scratch.path());
  ASSERT_EQ(bytes.size(), original.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i < 1118 || i >= 1127) {
      ASSERT_EQ(bytes[i], original[i]) << i;  // only the loop moved
    }
  }
  ReadResult r = Read(bytes);
  ASSERT_EQ(r.code, kOk);
  EXPECT_EQ(r.header.loopStart, 20);
  EXPECT_EQ(r.header.loopEnd, 400);
  EXPECT_EQ(r.header.loopType, LoopAlternating);
  // The extras read from the rest of the trailer, loopCount included, are unchanged.
  EXPECT_EQ(r.extras.loopCount, 3);
}

TEST(SmpFile, EveryReaderError) {
  const Bytes good = SmpFile(SmpSample(100), SmpExtras{});
  Bytes badVersion = good;
  // Bytes 18 to 21 hold the version after the 18-byte magic text.
  std::memcpy(badVersion.data() + 18, "2.0 ", 4);
  auto withLength = [&](uint32_t length) {
    Bytes bytes = good;
    // Byte 112 holds the sample count; the data and trailer stay sized for 100 samples.
    PutLongAt(bytes, 112, length);
    return bytes;
  };
  const struct {
    const char* what;
    Bytes file;
    ErrorCode code;
  } cases[] = {
      {"shorter than the magic", Prefix(good, 17), kCantRead},
      {"wrong magic, 18 bytes", Bytes(18, 'S'), kNotSmpFile},
      {"wrong magic", Bytes(1000, 0), kNotSmpFile},
      {"wrong version", badVersion, kUnknownSmpVersion},
      {"wrong version, 22 bytes", Prefix(badVersion, 22), kUnknownSmpVersion},
      {"data shorter than the length", withLength(101), kCantRead},
      {"length past any file", withLength(0x3FFFFFFF), kCantRead},
      {"length overflowing an offset", withLength(0x40000000), kCantRead},
      {"largest length", withLength(0x7FFFFFFF), kCantRead},
      // Beyond 2^31 - 1 samples: more than a count of samples holds.
      {"length of 2^32 - 1", withLength(0xFFFFFFFF), kSourceTooLong},
      {"length of 2^31", withLength(0x80000000), kSourceTooLong},
      {"trailer cut", Prefix(good, good.size() - 1), kCantRead},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.file).code, c.code) << c.what;
}

TEST(SmpFile, CutAnywhereIsTruncated) {
  const Bytes whole = SmpFile(SmpSample(3), SmpExtras{});
  // Every proper prefix, including those that cut the version at 18 to 21 bytes, gives kCantRead
  // rather than a content error.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_EQ(Read(Prefix(whole, cut)).code, kCantRead) << cut;
  }
}

}  // namespace
}  // namespace kwm
