#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/errors.hpp"

namespace kwm {
namespace {

// Scripts and users know the codes by number and the messages by text: the table keeps
// each code once, and every code without a line falls back to the "Unknown error" text.
TEST(ErrorTable, EveryCodeHasOneTextAndTheRestFallBack) {
  std::set<int> seen;
  for (const ErrorText& entry : ErrorTexts()) {
    const int number = static_cast<int>(entry.code);
    EXPECT_TRUE(seen.insert(number).second) << number;
    std::string expected = entry.text;
    const size_t mark = expected.find('%');
    if (mark != std::string::npos) expected.replace(mark, 1, "NAME");
    EXPECT_EQ(ErrorMessage(entry.code, "NAME"), expected);
  }
  for (int code = 0; code < 256; ++code) {
    if (seen.count(code) != 0) continue;
    EXPECT_EQ(ErrorMessage(static_cast<ErrorCode>(code), "NAME"),
              "Unknown error = " + std::to_string(code) + " ! (NAME)");
  }
}

TEST(ErrorTable, CodesKeepTheirNumbers) {
  EXPECT_EQ(static_cast<int>(kNotSysexFile), 1);
  EXPECT_EQ(static_cast<int>(kCantWrite), 21);
  EXPECT_EQ(static_cast<int>(kCantRead), 22);
  EXPECT_EQ(static_cast<int>(kCantSendMidi), 31);
  EXPECT_EQ(static_cast<int>(kPacketRejected), 42);
  EXPECT_EQ(static_cast<int>(kNotKwmFile), 51);
  EXPECT_EQ(static_cast<int>(kNotAiffFile), 71);
  EXPECT_EQ(static_cast<int>(kIllegalFormat), 99);
}

}  // namespace
}  // namespace kwm
