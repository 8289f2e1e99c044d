/*
 * Exercises the fixed-size byte buffer of little-endian fields: writes advance `used`, reads
 * advance `position` independently, so `position` is reset to read back what was just written. It
 * also covers filling the buffer from a file, single-byte file reads, and padding, cutting and
 * matching fixed-width text fields.
 */
#include "core/field_buffer.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

TEST(FieldBuffer, LittleEndianFields) {
  FieldBuffer b;
  ResetBuffer(b);
  PutLong(b, 70000);
  PutWord(b, 0x1234);
  EXPECT_EQ(b.used, 6);
  // 70000 is 0x00011170 and goes out least significant byte first, followed by 0x1234 as 34 12.
  const uint8_t expected[] = {0x70, 0x11, 0x01, 0x00, 0x34, 0x12};
  EXPECT_EQ(0, std::memcmp(b.bytes, expected, 6));
  b.position = 0;
  EXPECT_EQ(GetLong(b), 70000u);
  EXPECT_EQ(GetWord(b), 0x1234);
}

TEST(FieldBuffer, StaysInsideItsBytes) {
  FieldBuffer b;
  ResetBuffer(b);
  // Writes past capacity are dropped, so 2000 puts leave `used` at exactly kFieldBufferSize.
  for (int i = 0; i < 2000; ++i) PutByte(b, 1);
  EXPECT_EQ(b.used, kFieldBufferSize);
  // With `used` cut to 2, the word consumes both bytes and the next read, past the end, yields 0.
  b.used = 2;
  b.position = 0;
  GetWord(b);
  EXPECT_EQ(GetByte(b), 0);  // past what the buffer holds
}

TEST(FieldBuffer, FillReportsShortCountsAndByteOpsSetTheFlag) {
  test::TempDir dir;
  std::string path = dir / "TEN";
  test::WriteBytes(path, std::vector<unsigned char>(10, 7));
  auto file = platform::OpenForReading(path);
  FieldBuffer b;
  // Asking for 23 bytes from a 10-byte file returns the 10 actually read.
  EXPECT_EQ(FillBuffer(file, b, 23), 10);
  EXPECT_EQ(b.used, 10);
  uint8_t value = 1;
  // The fill left the file at its end, so the read fails and still zeroes `value`.
  EXPECT_FALSE(ReadByte(file, value));
  EXPECT_EQ(value, 0);
  file.Seek(9);
  EXPECT_TRUE(ReadByte(file, value));
  EXPECT_EQ(value, 7);
}

TEST(FixedFields, PadCutAndKeepBytes) {
  char out[30];
  ToFixedField("ab", out, 4);
  EXPECT_EQ(std::string(out, 4), "ab  ");
  ToFixedField(std::string(40, 'x'), out, 30);
  EXPECT_EQ(std::string(out, 30), std::string(30, 'x'));
  char raw[30] = {'P', 'i', 'a', 'n', 'o'};
  // All 30 bytes are kept, trailing NULs included, rather than stopping at the first NUL.
  Text t = FromFixedField(raw, 30);
  EXPECT_EQ(t.size(), 30u);
  EXPECT_EQ(t[29], '\0');
  EXPECT_TRUE(FieldMatches("KWM:", 4, "KWM:"));
  EXPECT_FALSE(FieldMatches("KWM;", 4, "KWM:"));
  EXPECT_TRUE(FieldMatches("", 0, ""));
}

}  // namespace
}  // namespace kwm
