/*
 * Checks, line by line and cell by cell, the help pages that ShowHelp produces through ReportStop.
 * Each expected page is the same five-line box followed by the page the help key selects. A page
 * is a list of PageLine entries: the text, plus how many leading cells should be painted bright
 * white, or kRule for a rule line. ExpectHelp runs the help stop on a FakeHost console and
 * compares four things: the finished lines, the attribute of every write on each row, the list of
 * paints, and the attribute the console ends in. HighlightedLine is then checked alone for the row
 * it paints.
 */
#include "converter/help_screens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stop_report.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm {
namespace {

constexpr int kRule = -1;  // the line is a rule line

struct PageLine {
  std::string text;
  int highlight;  // 0 plain, n > 0 first n cells bright white, kRule
};

// Repeats a multi-byte piece whole. The box-drawing character takes more than one byte, so a
// std::string(count, char) fill could not build it.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// 79 box-drawing characters, one per cell of a rule line.
const std::string kRuleText = Repeat("─", 79);

std::vector<PageLine> Box() {
  // Each box line asks for 80 bright cells from column 1; the blank line after the box asks for
  // none.
  return {
      {"┌" + Repeat("─", 77) + "┐", 80},
      {"│ KWM v1.03     Tessaloom" + std::string(53, ' ') + "│", 80},
      {"│ KWM toolkit: converts SDS, KWM, WAV, AIFF, FLAC and SMP. See README.md.     │", 80},
      {"└" + Repeat("─", 77) + "┘", 80},
      {"", 0},
  };
}

std::vector<PageLine> UsagePage(const std::string& p) {
  // The highlight counts cover the heading word: 5 for Usage, 6 for Syntax, 12 for Edit options, 4
  // for Help. The program name p is put in wherever the page names the program.
  return {
      {"Usage         " + p + "  [/options]  sourcefile  [destfile]", 5},
      {kRuleText, kRule},
      {"Syntax        convert>     " + p + "  [/edit-options]     sourcefile  destfile", 6},
      {"              display>     " + p + "  [/display-options]  file", 0},
      {"              edit>        " + p + "   /edit-options      file", 0},
      {kRuleText, kRule},
      {"Edit options  /NAME n, /NOTE n, /CHANNEL c, /NUMBER n, /FORMAT b,", 12},
      {"              /LOOPSTART p, /LOOPEND p, /LOOPTYPE t, /MONO ch", 0},
      {"              /RATE hz, /GAIN dB, /NORMALIZE [dB], /DITHER", 0},
      {"              /AUTOLOOP [ms], /CROSSFADE ms, /TRIM a b|LOOP", 0},
      {kRuleText, kRule},
      {"Help          " + p + " ?   this page", 4},
      {"              " + p + " ?D  display options", 0},
      {"              " + p + " ?E  edit options", 0},
      {kRuleText, kRule},
      {"For more info read the KWM documentation (KWM.DOC, KWM.PRN or KWM.WP4).", 0},
      {kRuleText, kRule},
      {"Latest version: the KWM toolkit source tree (build it as its README.md says).", 0},
      {"Questions and comments: see README.md in the KWM toolkit source tree.", 0},
      {kRuleText, kRule},
  };
}

std::vector<PageLine> EditOptionPage() {
  // Here the count covers the indent and the option: three spaces plus /NAME is 8, and three
  // spaces plus /CHANNEL is 11.
  return {
      {"─── Edit options ───", 0},
      {"", 0},
      {"   /NAME name      set samplename                            KWM SMP         FLA", 8},
      {"   /NOTE note      set note/comment                          KWM SMP         FLA", 8},
      {"", 0},
      {"   /CHANNEL ch     set midi channel                      SDS KWM", 11},
      {"   /NUMBER no      set sample number                     SDS KWM", 10},
      {"", 0},
      {"   /FORMAT bits    change number of sigificant bits      SDS KWM SMP WAV AIF FLA", 10},
      {"", 0},
      {"   /LOOPSTART pos  set loop start point                  SDS KWM SMP WAV AIF FLA", 13},
      {"   /LOOPEND pos    set loop end point                    SDS KWM SMP WAV AIF FLA", 11},
      {"   /LOOPTYPE type  set loop type (FWD,ALT,NO)            SDS KWM SMP WAV AIF FLA", 12},
      {"", 0},
      {"   /MONO ch        convert LEFT, RIGHT, MIX or channel n of several", 9},
      {"", 0},
      {"   /RATE hz        convert the sample rate (1000-192000) SDS KWM SMP WAV AIF FLA", 8},
      {"   /GAIN dB        change the level, refused if it clips SDS KWM SMP WAV AIF FLA", 8},
      {"   /NORMALIZE [dB] set the peak level (default 0 dBFS)   SDS KWM SMP WAV AIF FLA", 13},
      {"   /DITHER         dither where bits are removed         SDS KWM SMP WAV AIF FLA", 10},
      {"   /AUTOLOOP [ms]  find a loop at least ms long (500)    SDS KWM SMP WAV AIF FLA", 12},
      {"   /CROSSFADE ms   blend the loop end into its start     SDS KWM SMP WAV AIF FLA", 13},
      {"   /TRIM a b|LOOP  keep samples a to b, or to loop end   SDS KWM SMP WAV AIF FLA", 8},
      {"   Done in this order: /MONO, /RATE, /AUTOLOOP, /CROSSFADE, /TRIM,", 0},
      {"                       /GAIN or /NORMALIZE, /FORMAT (/DITHER)", 0},
  };
}

std::vector<PageLine> DisplayOptionPage() {
  return {
      {"─── Display options ───", 0},
      {"", 0},
      {"   /DATA           display header-data (default)", 8},
      {"   /AUDIO          display audio-data (not implemented)", 9},
      {"   /SEAM           display the loop's seam figure (dB)", 8},
  };
}

// Runs ShowHelp on a recording console and checks every line: its text, the colour it
// was written in, and which of its cells were made bright white afterwards.
void ExpectHelp(const std::string& key, const std::string& name, std::vector<PageLine> page,
                uint8_t startAttribute = platform::kAttrNormal) {
  SCOPED_TRACE("key " + key);
  test::FakeHost host;
  test::FakeConsole& console = host.console;
  console.attribute = startAttribute;
  // As the driver shows it: the help stop of the key, reported with status 0.
  EXPECT_EQ(ReportStop(HelpStop(key), console, ShowHelp, name), 0);

  // Every key, known or not, shows the box first.
  std::vector<PageLine> expected = Box();
  expected.insert(expected.end(), page.begin(), page.end());
  std::vector<std::string> lines = console.FinishedLines();
  // Stops here on a count mismatch, so the loop never indexes past either list.
  ASSERT_EQ(lines.size(), expected.size());
  std::vector<test::FakeConsole::CellPaint> expectedPaints;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Rows count from 1, so the box takes rows 1 to 5 and a page starts at row 6.
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(lines[i], expected[i].text) << "line " << row;
    if (expected[i].highlight > 0) {
      expectedPaints.push_back({row, 1, expected[i].highlight, platform::kAttrBright});
    }
    // Rule lines must be written in dark grey; every other line in the attribute the console
    // started with, which is 14 in the colour test.
    const uint8_t colour =
        expected[i].highlight == kRule ? platform::kAttrDarkGrey : startAttribute;
    for (const auto& write : console.writes) {
      if (write.row == row) {
        EXPECT_EQ(write.attribute, colour) << "line " << row;
      }
    }
  }
  // One paint per highlighted line, compared in order.
  EXPECT_EQ(console.paints, expectedPaints);
  // The attribute that was in force must be put back once the page ends.
  EXPECT_EQ(console.attribute, startAttribute);
}

TEST(ShowHelp, UsagePageLineForLine) {
  ExpectHelp("?", "KWM", UsagePage("KWM"));
}

TEST(ShowHelp, UsagePageCarriesTheProgramName) {
  ExpectHelp("?", "kwm", UsagePage("kwm"));
  ExpectHelp("?", "CONVERT2", UsagePage("CONVERT2"));
}

TEST(ShowHelp, EditAndDisplayOptionPages) {
  ExpectHelp("?E", "KWM", EditOptionPage());
  ExpectHelp("?D", "KWM", DisplayOptionPage());
}

TEST(ShowHelp, OtherKeysShowOnlyTheBox) {
  // Keys match whole and by case: the lower-case ?e and the longer ?DATA both fall back to the box
  // alone.
  for (const char* key : {"?C", "?X", "??", "?DATA", "?e"}) ExpectHelp(key, "KWM", {});
}

TEST(ShowHelp, RuleLinesPutBackTheAttributeInForce) {
  // A page shown in another colour keeps it for its plain lines and after the end.
  ExpectHelp("?", "KWM", UsagePage("KWM"), 14);
}

TEST(HighlightedLine, PaintsTheFirstCellsOfItsOwnRow) {
  test::FakeHost host;
  auto& console = host.console;
  console.Write("before");
  console.EndLine();
  // "before" took row 1, so the five-cell paint lands on row 2 at column 1, and the text itself is
  // written unchanged.
  HighlightedLine(console, "Usage  text", 5);
  ASSERT_EQ(console.paints.size(), 1u);
  EXPECT_EQ(console.paints[0].row, 2);
  EXPECT_EQ(console.paints[0].column, 1);
  EXPECT_EQ(console.paints[0].count, 5);
  EXPECT_EQ(console.paints[0].attribute, platform::kAttrBright);
  EXPECT_EQ(console.Text(), "before\nUsage  text\n");
}

}  // namespace
}  // namespace kwm
