#include "platform/terminal_console.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/display_text.hpp"

namespace kwm::platform {
namespace {

// Everything a console on a pipe wrote while `use` ran, the console destroyed after.
std::string Output(bool interactive, bool monochrome,
                   const std::function<void(TerminalConsole&)>& use) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  {
    TerminalConsole console(fds[1], interactive, monochrome);
    use(console);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(fds[0]);
  return out;
}

TEST(TerminalConsole, PcAttributesSelectAnsiColours) {
  const struct {
    uint8_t attribute;
    bool monochrome;
    const char* sequence;
  } cases[] = {
      {7, false, "\x1b[0m"},             // the terminal's plain text
      {15, false, "\x1b[0;97m"},         // bright white
      {8, false, "\x1b[0;90m"},          // dark grey
      {1, false, "\x1b[0;34m"},          // PC 1 blue is ANSI 4
      {4, false, "\x1b[0;31m"},          // PC 4 red is ANSI 1
      {3, false, "\x1b[0;36m"},          // cyan
      {6, false, "\x1b[0;33m"},          // brown
      {14, false, "\x1b[0;93m"},         // yellow
      {23, false, "\x1b[0;37;44m"},      // light grey on blue
      {71, false, "\x1b[0;37;41m"},      // light grey on red
      {112, false, "\x1b[0;7m"},         // black on light grey: reverse video
      {0x9F, false, "\x1b[0;97;44;5m"},  // blink bit
      {112, true, "\x1b[0;7m"},
      {23, true, "\x1b[0;7m"},
      {15, true, "\x1b[0;1m"},
      {8, true, "\x1b[0;2m"},
      {7, true, "\x1b[0m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalConsole::SelectSequence(c.attribute, c.monochrome), c.sequence)
        << int{c.attribute} << (c.monochrome ? " mono" : "");
  }
}

void DrawSomething(TerminalConsole& console) {
  console.SetAttribute(kAttrBright);
  console.Write("┌──┐");
  console.EndLine();
  console.SetAttribute(kAttrNormal);
  console.Write("name: ");
  console.Write("\x1b]0;owned\x07\n");
  console.SetCellAttributes(1, 1, 4, kAttrBarBlue);
  console.ClearToEndOfLine();
  console.EndLine();
}

TEST(TerminalConsole, PlainOutputHasNoEscapeSequences) {
  std::string out = Output(false, false, DrawSomething);
  EXPECT_EQ(out, "┌──┐\nname: ←]0;owned•◙\n");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST(TerminalConsole, TerminalOutputNeverPassesFileBytesAsControls) {
  std::string out = Output(true, false, DrawSomething);
  EXPECT_NE(out.find("←]0;owned•◙"), std::string::npos);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
}

TEST(TerminalConsole, RepaintWritesTheSameCharactersAndReturns) {
  std::string out = Output(true, false, [](TerminalConsole& console) {
    console.Write("abc");
    console.Write("d·f");
    console.EndLine();
    console.EndLine();
    console.SetCellAttributes(1, 3, 3, kAttrBarBlue);
  });
  // Up two rows, to column 3, the glyphs in blue, back to where the cursor was.
  EXPECT_NE(out.find("\x1b"
                     "7\x1b[2A\r\x1b[2C\x1b[0;37;44mcd·\x1b"
                     "8"),
            std::string::npos)
      << out;
}

TEST(TerminalConsole, RepaintsOnlyCellsThisRunWrote) {
  std::string out = Output(true, false, [](TerminalConsole& console) {
    console.Write("ab");
    console.EndLine();
    console.SetCellAttributes(1, 3, 5, kAttrBarBlue);  // past the written text
    console.SetCellAttributes(3, 1, 5, kAttrBarBlue);  // a row not written yet
    console.SetCellAttributes(0, 1, 5, kAttrBarBlue);  // before the first row
    console.SetCellAttributes(1, 2, 80, kAttrBright);  // clipped to the text
  });
  EXPECT_EQ(out.find("\x1b[0;37;44m"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[1A\r\x1b[1C\x1b[0;97mb\x1b"
                     "8"),
            std::string::npos)
      << out;
}

TEST(TerminalConsole, CountsRowsFromTheFirstLine) {
  Output(false, false, [](TerminalConsole& console) {
    EXPECT_EQ(console.CursorRow(), 1);
    console.Write("x");
    console.EndLine();
    console.EndLine();
    EXPECT_EQ(console.CursorRow(), 3);
  });
}

TEST(ToDisplayText, KeepsCleanUtf8AndMapsEverythingElseToCodePage437) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"PIANO.WAV", "PIANO.WAV"},
      {"┌─┐ │ └┘ ·", "┌─┐ │ └┘ ·"},
      {"Flügel é 😀", "Flügel é 😀"},
      {"", ""},
      {"\xFA\xFA\xFA"
       "42",
       "···42"},  // the display's middle-dot fill
      {"\x1b[31mred", "←[31mred"},
      {"a\nb\rc\td", "a◙b♪c○d"},
      {std::string("x\0y", 3), "x y"},  // NUL as a blank
      {"\x7F", "⌂"},
      {"\xC2\x85", "┬à"},            // C1 control NEL
      {"\xC0\x80", "└Ç"},            // overlong
      {"\xED\xA0\x80", "φáÇ"},       // surrogate
      {"\xF4\x90\x80\x80", "⌠ÉÇÇ"},  // past U+10FFFF
      {"\xE2\x94", "Γö"},            // cut short
      {"caf\xE9", "cafΘ"},           // Latin-1 byte
      {"\xFF", " "},
  };
  for (const auto& c : cases) EXPECT_EQ(ToDisplayText(c.in), c.out) << c.in;
}

// No byte sequence of up to two bytes becomes a control code on the way out.
TEST(ToDisplayText, NothingComesOutAsAControlCode) {
  auto clean = [](const std::string& shown) {
    for (size_t i = 0; i < shown.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(shown[i]);
      if (c < 0x20 || c == 0x7F) return false;
      if (c == 0xC2 && i + 1 < shown.size()) {
        unsigned char d = static_cast<unsigned char>(shown[i + 1]);
        if (d >= 0x80 && d <= 0x9F) return false;  // C1 control
      }
    }
    return true;
  };
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    ASSERT_TRUE(clean(ToDisplayText(one))) << a;
    ASSERT_EQ(ToDisplayText(one), Cp437Glyph(static_cast<unsigned char>(a))) << a;
    for (int b = 0; b < 256; ++b) {
      std::string two = one + static_cast<char>(b);
      ASSERT_TRUE(clean(ToDisplayText(two))) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace kwm::platform
