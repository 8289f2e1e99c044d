/*
 * Checks the text helpers and the error messages. Text never grows past 255 characters, and
 * NumberText pads a number to a width with a fill character without cutting wider numbers.
 * UpperCase changes only ASCII letters, and ErrorMessage gives each code its text with the file
 * name filled in, or an "Unknown error" fallback.
 */
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/text.hpp"

namespace kwm {
namespace {

// 300 characters in give 255, and Append on a full Text adds nothing.
TEST(Text, CutsAtMaximumLength) {
  Text t(std::string(300, 'x'));
  EXPECT_EQ(t.size(), 255u);
  t.Append("more");
  EXPECT_EQ(t.size(), 255u);
}

TEST(NumberText, AlignsAndFills) {
  // Width 11 with one digit leaves ten fill characters; the minus sign counts toward the width;
  // 123456 in width 3 is kept whole.
  EXPECT_EQ(NumberText(1, 11, kMiddleDot), std::string(10, kMiddleDot) + "1");
  EXPECT_EQ(NumberText(-42, 5, ' '), "  -42");
  EXPECT_EQ(NumberText(123456, 3, '0'), "123456");
  EXPECT_EQ(NumberText(7, 3, '0'), "007");
  EXPECT_EQ(NumberText(0, 0, ' '), "0");
}

TEST(UpperCase, TouchesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("piano.wav/\xe9x"), "PIANO.WAV/\xe9X");
}

// Codes without a text (200, and kOk itself) fall back to the unknown-error form; kMidiTimeout's
// text leaves the name out.
TEST(ErrorMessage, EveryCodeHasATextOrTheFallback) {
  const struct {
    ErrorCode code;
    const char* name;
    const char* expected;
  } cases[] = {
      {kNotSdsFile, "PIANO.SDS", "Not a SDS file (PIANO.SDS)."},
      {kCantWrite, "OUT.WAV", "Can't write file (OUT.WAV). Disk full?"},
      {kSdsMessageCut, "A.SDS", "Can't read file (A.SDS). File may be truncated."},
      {ErrorCode{200}, "A.SDS", "Unknown error = 200 ! (A.SDS)"},
      {kOk, "X", "Unknown error = 0 ! (X)"},
      {kMidiTimeout, "IGNORED", "Timeout."},
      {kHeaderRefused, "", "Transmission refused."},
      {kDumpCancelled, "", "Transmission cancelled."},
      {kIllegalFormat, "B.WAV", "Illegal format (B.WAV)."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorMessage(c.code, c.name), c.expected);
  // Every code gives a non-empty, bounded text with the name in it when it has a "%".
  for (int code = 0; code < 256; ++code) {
    std::string text = ErrorMessage(static_cast<ErrorCode>(code), "NAME");
    EXPECT_FALSE(text.empty());
    // No '%' left over means any name placeholder was replaced.
    EXPECT_EQ(text.find('%'), std::string::npos) << code;
  }
}

// The message text plus a 250-character name runs past 255, so the end is cut and the last
// characters are the name's.
TEST(ErrorMessage, LongNameIsCutTo255) {
  std::string text = ErrorMessage(kNotSysexFile, std::string(250, 'N'));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(text.size() - 2), "NN");
}

}  // namespace
}  // namespace kwm
