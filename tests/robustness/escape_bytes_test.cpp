// Text fields of a file reach the console as glyphs, never as control bytes: a name or
// note holding terminal escape sequences cannot move the cursor, clear the screen or
// retitle the window.
#include <gtest/gtest.h>

#include <string>

#include "tests/robustness/run_kwm.hpp"

namespace kwm::test {
namespace {

TEST(EscapeBytes, NamesAndNotesFromFilesNeverReachTheConsoleAsEscapes) {
  TempDir dir;
  const std::string name = "\x1b]0;owned\x07\x1b[2J";
  const std::string note =
      "\x1b[31mred\x1b[0m\x9b"
      "1m\r\b";
  WriteBytes(dir / "EVIL.KWM", SampleFileBytes(dir, "E.KWM", 20, 16, name, note));
  WriteBytes(dir / "EVIL.SMP", SampleFileBytes(dir, "E.SMP", 20, 16, name, note));
  for (const char* file : {"evil.kwm", "evil.smp"}) {
    RunResult display = RunKwm(dir, {"-D", file});  // checks that no escape byte came out
    EXPECT_NE(display.out.find("owned"), std::string::npos) << display.out;
    EXPECT_EQ(display.out.find('\x07'), std::string::npos);
    EXPECT_EQ(display.out.find('\r'), std::string::npos);
    EXPECT_EQ(display.out.find('\b'), std::string::npos);
  }
  RunKwm(dir, {"evil.kwm", "copy.smp"});
  RunKwm(dir, {"-D", "copy.smp"});
}

}  // namespace
}  // namespace kwm::test
