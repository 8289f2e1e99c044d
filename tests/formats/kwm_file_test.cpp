// KWM files: header layout, exact round trip and every reader failure.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/formats.hpp"
#include "tests/support/format_fixture.hpp"

namespace kwm {
namespace {

using test::Bytes;
using test::LongAt;
using test::Prefix;
using test::ReadHeaderFrom;
using test::ReadResult;
using test::ScratchFile;
using test::WordAt;

// Each field gets a distinct value at the edge of its range. The negative loopStart and the
// largest int32 as loopEnd show that the 32-bit fields round-trip as signed and whole.
SampleHeader FullSample(std::string_view name, std::string_view note) {
  SampleHeader header;
  header.name = name;
  header.note = note;
  header.version = 1;
  header.reserved = 0xA5;
  header.channel = 15;
  header.number = 0x1234;
  header.bits = 12;
  header.rate = 44100;
  header.length = 123456;
  header.loopStart = -7;
  header.loopEnd = 0x7FFFFFFF;
  header.loopType = 2;  // unknown types pass through
  header.channels = 4;
  return header;
}

Bytes WrittenHeader(const SampleHeader& header) {
  ScratchFile scratch;
  return scratch.WrittenBy([&](File& file) { ASSERT_EQ(WriteKwmHeader(file, header), kOk); });
}

// KWM carries no SMP extras, so the lambda ignores them. The result holds the code, the header and
// the file position after reading.
ReadResult Read(const Bytes& bytes) {
  return ReadHeaderFrom(bytes, [](File& file, SampleHeader& header, SmpExtras&) {
    return ReadKwmHeader(file, header);
  });
}

void ExpectSameHeader(const SampleHeader& a, const SampleHeader& b) {
  EXPECT_EQ(a.name.str(), b.name.str());
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.note.str(), b.note.str());
  EXPECT_EQ(a.reserved, b.reserved);
  EXPECT_EQ(a.channel, b.channel);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.bits, b.bits);
  EXPECT_EQ(a.rate, b.rate);
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.loopStart, b.loopStart);
  EXPECT_EQ(a.loopEnd, b.loopEnd);
  EXPECT_EQ(a.loopType, b.loopType);
  EXPECT_EQ(a.channels, b.channels);
}

TEST(KwmFile, HeaderLayout) {
  // The layout is "KWM:", name, 0x1A, version, note length byte, note, then reserved, channel,
  // 16-bit number, bits, 32-bit rate, length, loop start and loop end (little-endian), then loop
  // type and channels. With both texts empty that is 30 bytes, and 44100 is 0xAC44.
  Bytes empty = WrittenHeader(FullSample("", ""));
  ASSERT_EQ(empty.size(), 30u);
  EXPECT_EQ(Prefix(empty, 7), (Bytes{'K', 'W', 'M', ':', 0x1A, 0x01, 0x00}));
  EXPECT_EQ(empty[7], 0xA5);
  EXPECT_EQ(empty[8], 15);
  EXPECT_EQ(Bytes(empty.begin() + 9, empty.begin() + 11), (Bytes{0x34, 0x12}));
  EXPECT_EQ(empty[11], 12);
  EXPECT_EQ(Bytes(empty.begin() + 12, empty.begin() + 16), (Bytes{0x44, 0xAC, 0x00, 0x00}));
  EXPECT_EQ(LongAt(empty, 16), 123456u);
  EXPECT_EQ(LongAt(empty, 20), static_cast<uint32_t>(-7));
  EXPECT_EQ(LongAt(empty, 24), 0x7FFFFFFFu);
  EXPECT_EQ(empty[28], 2);
  EXPECT_EQ(empty[29], 4);

  Bytes named = WrittenHeader(FullSample("PIANO", "soft"));
  // The name and note add 5 + 4 bytes, so the number moves from offset 9 to offset 18.
  ASSERT_EQ(named.size(), 30u + 5 + 4);
  EXPECT_EQ(Prefix(named, 16), (Bytes{'K', 'W', 'M', ':', 'P', 'I', 'A', 'N', 'O', 0x1A, 0x01, 0x04,
                                      's', 'o', 'f', 't'}));
  EXPECT_EQ(WordAt(named, 9 + 9), 0x1234);
}

TEST(KwmFile, RoundTripIsExact) {
  // 255 is the most a note's length byte can state. The last pair puts a NUL in the name and 0x1A
  // in the note, which the length prefix allows.
  const std::string longest(255, 'n');
  for (auto [name, note] : {std::pair<std::string, std::string>{"", ""},
                            {"PIANO", "Converted by KWM: Mar  5 1994"},
                            {longest, longest},
                            {std::string("a\0b", 3), std::string("\xff\x00\x1a", 3)}}) {
    SampleHeader written = FullSample(name, note);
    Bytes bytes = WrittenHeader(written);
    ReadResult r = Read(bytes);
    ASSERT_EQ(r.code, kOk);
    ExpectSameHeader(r.header, written);
    // The reader stops exactly where sample data would begin.
    EXPECT_EQ(r.position, static_cast<int64_t>(bytes.size()));
  }
}

TEST(KwmFile, OverlongNameIsCutAndTheRestSkipped) {
  // 300 'x' follow the magic with no 0x1A among them. The tail supplies the end mark and every
  // later field.
  Bytes bytes(304, 'x');
  std::copy_n("KWM:", 4, bytes.begin());
  Bytes tail = WrittenHeader(FullSample("", "n"));
  bytes.insert(bytes.end(), tail.begin() + 4, tail.end());  // 0x1A, version, note, group
  ReadResult r = Read(bytes);
  ASSERT_EQ(r.code, kOk);
  // Only 255 characters are kept. The other 45 are skipped up to the end mark, so the later
  // fields, rate among them, still line up.
  EXPECT_EQ(r.header.name.str(), std::string(255, 'x'));
  EXPECT_EQ(r.header.note.str(), "n");
  EXPECT_EQ(r.header.rate, 44100);
}

TEST(KwmFile, EndMarkInsideTheNameEndsIt) {
  ReadResult r =
      Read(WrittenHeader(FullSample("AB\x1a\x03"
                                    "CD",
                                    "")));
  // The first 0x1A ends the name, so the 0x03 after it is read as the version.
  EXPECT_EQ(r.header.name.str(), "AB");
  EXPECT_EQ(r.header.version, 3);  // the byte after the first 0x1A
  EXPECT_EQ(r.code, kUnknownKwmVersion);
}

TEST(KwmFile, EveryReaderError) {
  Bytes good = WrittenHeader(FullSample("NAME", "NOTE"));
  Bytes badMagic = good;
  badMagic[3] = ';';
  Bytes version3 = good;
  version3[9] = 3;
  // Wider than any layout: such a file could only be copied into one nobody reads.
  constexpr size_t kBitsAt = 4 + 4 + 1 + 1 + 1 + 4 + 1 + 1 + 2;
  // kBitsAt is 19: magic 4, name 4, end mark, version, note length, note 4, reserved, channel,
  // 2-byte number. Index 9 is the version byte after the 0x1A at 8.
  Bytes bits33 = good, bits255 = good;
  bits33[kBitsAt] = 33;
  bits255[kBitsAt] = 255;
  const struct {
    const char* what;
    Bytes file;
    ErrorCode code;
  } cases[] = {
      {"shorter than the magic", Bytes{'K', 'W', 'M'}, kCantRead},
      {"wrong magic", badMagic, kNotKwmFile},
      {"wrong magic, short", Bytes{'K', 'W', 'X', ':'}, kNotKwmFile},
      {"version 3", version3, kUnknownKwmVersion},
      {"33 bits", bits33, kIllegalFormat},
      {"255 bits", bits255, kIllegalFormat},
      {"version 3, cut after it", Prefix(version3, 10), kUnknownKwmVersion},
      {"ends after the end mark", Prefix(good, 9), kCantRead},
      {"no end mark at all", Bytes(5000, 'K'), kNotKwmFile},
  };
  // The version is judged as soon as its byte is read, so a file cut right after it still reports
  // that. A file ending at the 0x1A is merely short. 5000 'K's fail on the magic.
  for (const auto& c : cases) EXPECT_EQ(Read(c.file).code, c.code) << c.what;

  // With 100000 name bytes and no end mark, the reader runs to the end of the file and gives
  // kCantRead.
  Bytes endless(100004, 'x');  // the name never ends
  std::copy_n("KWM:", 4, endless.begin());
  EXPECT_EQ(Read(endless).code, kCantRead);
}

TEST(KwmFile, HeaderCutAnywhereIsTruncated) {
  const Bytes whole = WrittenHeader(FullSample("NAME", "NOTE"));
  // Every proper prefix gives kCantRead, even one shorter than the magic.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_EQ(Read(Prefix(whole, cut)).code, kCantRead) << cut;
  }
}

}  // namespace
}  // namespace kwm
