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
    EXPECT_TRUE(seen.insert(entry.code).second) << int{entry.code};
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
  EXPECT_EQ(int{kNotSysexFile}, 1);
  EXPECT_EQ(int{kCantWrite}, 21);
  EXPECT_EQ(int{kCantRead}, 22);
  EXPECT_EQ(int{kCantSendMidi}, 31);
  EXPECT_EQ(int{kPacketRejected}, 42);
  EXPECT_EQ(int{kNotKwmFile}, 51);
  EXPECT_EQ(int{kNotAiffFile}, 71);
  EXPECT_EQ(int{kIllegalFormat}, 99);
}

}  // namespace
}  // namespace kwm
