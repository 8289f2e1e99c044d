// The converter's help pages: a boxed title, then the usage, edit-option or display-option
// page, with key words in bright white and rule lines in dark grey.
#include "converter/help_screens.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/screen_box.hpp"
#include "converter/banner.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

constexpr int kScreenWidth = 80;

std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The box: the banner with a notice line added, every cell of it bright white.
void ShowBox() {
  HighlightedLine(BoxTop(), kScreenWidth);
  HighlightedLine(BannerTitleLine(), kScreenWidth);
  HighlightedLine(
      BoxLine(" KWM toolkit: converts SDS, KWM, WAV, AIFF and SMP samples. See README.md."),
      kScreenWidth);
  HighlightedLine(BoxBottom(), kScreenWidth);
}

void PlainLine(std::string_view text) {
  auto& console = platform::TheConsole();
  console.Write(text);
  console.EndLine();
}

void ShowUsagePage() {
  const std::string p(programName.view());
  HighlightedLine("Usage         " + p + "  [/options]  sourcefile  [destfile]", 5);
  RuleLine();
  HighlightedLine("Syntax        convert>     " + p + "  [/edit-options]     sourcefile  destfile",
                  6);
  PlainLine("              display>     " + p + "  [/display-options]  file");
  PlainLine("              edit>        " + p + "   /edit-options      file");
  RuleLine();
  HighlightedLine("Edit options  /NAME n, /NOTE n, /CHANNEL c, /NUMBER n, /FORMAT b,", 12);
  PlainLine("              /LOOPSTART p, /LOOPEND p, /LOOPTYPE t, /MONO ch");
  RuleLine();
  HighlightedLine("Help          " + p + " ?   this page", 4);
  PlainLine("              " + p + " ?D  display options");
  PlainLine("              " + p + " ?E  edit options");
  RuleLine();
  PlainLine("For more info read the KWM documentation (KWM.DOC, KWM.PRN or KWM.WP4).");
  RuleLine();
  PlainLine("Latest version: the KWM toolkit source tree (build it as its README.md says).");
  PlainLine("Questions and comments: see README.md in the KWM toolkit source tree.");
  RuleLine();
}

void ShowEditOptionPage() {
  PlainLine("─── Edit options ───");
  PlainLine("");
  HighlightedLine("   /NAME name      set samplename                            KWM SMP", 8);
  HighlightedLine("   /NOTE note      set note/comment                          KWM SMP", 8);
  PlainLine("");
  HighlightedLine("   /CHANNEL ch     set midi channel                      SDS KWM", 11);
  HighlightedLine("   /NUMBER no      set sample number                     SDS KWM", 10);
  PlainLine("");
  HighlightedLine("   /FORMAT bits    change number of sigificant bits      SDS KWM SMP WAV AIF", 10);
  PlainLine("");
  HighlightedLine("   /LOOPSTART pos  set loop start point                  SDS KWM SMP WAV AIF", 13);
  HighlightedLine("   /LOOPEND pos    set loop end point                    SDS KWM SMP WAV AIF", 11);
  HighlightedLine("   /LOOPTYPE type  set loop type (FWD,ALT,NO)            SDS KWM SMP WAV AIF", 12);
  PlainLine("");
  HighlightedLine("   /MONO ch        convert LEFT, RIGHT, MIX or channel n of several", 9);
}

void ShowDisplayOptionPage() {
  PlainLine("─── Display options ───");
  PlainLine("");
  HighlightedLine("   /DATA           display header-data (default)", 8);
  HighlightedLine("   /AUDIO          display audio-data (not implemented)", 9);
}

}  // namespace

void ShowHelp(std::string_view key) {
  ShowBox();
  PlainLine("");
  if (key == "?") {
    ShowUsagePage();
  } else if (key == "?E") {
    ShowEditOptionPage();
  } else if (key == "?D") {
    ShowDisplayOptionPage();
  }
  platform::ExitProgram(0);
}

void HighlightedLine(std::string_view text, int n) {
  auto& console = platform::TheConsole();
  console.Write(text);
  console.SetCellAttributes(console.CursorRow(), 1, n, platform::kAttrBright);
  console.EndLine();
}

void RuleLine() {
  auto& console = platform::TheConsole();
  const uint8_t saved = console.Attribute();
  console.SetAttribute(platform::kAttrDarkGrey);
  console.Write(Repeat("─", 79));
  console.EndLine();
  console.SetAttribute(saved);
}

}  // namespace kwm
