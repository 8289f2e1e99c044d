// The converter's help pages: a boxed title, then the usage, edit-option or display-option
// page, with key words in bright white and rule lines in dark grey.
#include "converter/help_screens.hpp"

#include <string>

#include "converter/banner.hpp"
#include "app/screen_box.hpp"
#include "formats/format_table.hpp"
#include "platform/console.hpp"

namespace kwm {
namespace {

// The box lines are brightened across this whole width.
constexpr int kScreenWidth = 80;

// Repeats whole pieces, so a multi-byte piece such as the rule character is never split.
std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The box: the banner with a notice line added, every cell of it bright white.
void ShowBox(platform::Console& console) {
  HighlightedLine(console, BoxTop(), kScreenWidth);
  HighlightedLine(console, BannerTitleLine(), kScreenWidth);
  HighlightedLine(console, 
      BoxLine(" KWM toolkit: converts SDS, KWM, WAV, AIFF, FLAC and SMP. See README.md."),
      kScreenWidth);
  HighlightedLine(console, BoxBottom(), kScreenWidth);
}

// Written in the console's current attribute, with no cells brightened.
void PlainLine(platform::Console& console, std::string_view text) {
  console.Write(text);
  console.EndLine();
}

void ShowUsagePage(platform::Console& console, std::string_view program) {
  const std::string p(program);
  // The last argument is the number of leading cells to brighten, here the five letters of
  // "Usage". Every highlighted line on these pages counts its key word this way, for example 12
  // for "Edit options".
  HighlightedLine(console, "Usage         " + p + "  [/options]  sourcefile  [destfile]", 5);
  RuleLine(console);
  HighlightedLine(
      console, "Syntax        convert>     " + p + "  [/edit-options]     sourcefile  destfile", 6);
  PlainLine(console, "              display>     " + p + "  [/display-options]  file");
  PlainLine(console, "              edit>        " + p + "   /edit-options      file");
  RuleLine(console);
  HighlightedLine(console, "Edit options  /NAME n, /NOTE n, /CHANNEL c, /NUMBER n, /FORMAT b,", 12);
  PlainLine(console, "              /LOOPSTART p, /LOOPEND p, /LOOPTYPE t, /MONO ch");
  PlainLine(console, "              /RATE hz, /GAIN dB, /NORMALIZE [dB], /DITHER");
  RuleLine(console);
  HighlightedLine(console, "Help          " + p + " ?   this page", 4);
  PlainLine(console, "              " + p + " ?D  display options");
  PlainLine(console, "              " + p + " ?E  edit options");
  RuleLine(console);
  PlainLine(console, "For more info read the KWM documentation (KWM.DOC, KWM.PRN or KWM.WP4).");
  RuleLine(console);
  PlainLine(console,
            "Latest version: the KWM toolkit source tree (build it as its README.md says).");
  PlainLine(console, "Questions and comments: see README.md in the KWM toolkit source tree.");
  RuleLine(console);
}

// The page's format columns: the first tag of every format with files, in the table's
// order, where the format holds the field, blanks where it does not; nothing after the
// last one that does.
template <class Holds>
std::string FormatColumns(Holds holds) {
  // Each readable format keeps a place, either its tag or the same number of blanks, so every
  // column lines up with the same column in AllColumns. For example, with tags AB, CD and EF where
  // only CD holds the field, the loop builds "   CD" followed by blanks, and resize keeps "   CD".
  std::string columns;
  size_t used = 0;
  for (const FormatDescriptor* format : AllFormats()) {
    // A format that cannot be read gets no column, not even a blank one.
    if (!format->readable) continue;
    // A blanked first tag also gets the separator after it, because its spaces make columns
    // non-empty.
    if (!columns.empty()) columns += ' ';
    const std::string_view tag = format->tags[0];
    if (holds(*format)) {
      columns += tag;
      // Marks the end of the last tag written so far.
      used = columns.size();
    } else {
      columns.append(tag.size(), ' ');
    }
  }
  // Cuts the trailing blanks and separators, so the line ends at its last tag. When no format
  // holds the field, the result is empty.
  columns.resize(used);
  return columns;
}

std::string TextColumns() {
  return FormatColumns([](const FormatDescriptor& f) { return f.holds.texts; });
}
std::string MidiColumns() {
  return FormatColumns([](const FormatDescriptor& f) { return f.holds.midiFields; });
}
std::string LoopColumns() {
  return FormatColumns([](const FormatDescriptor& f) { return f.holds.loop; });
}
std::string AllColumns() {
  return FormatColumns([](const FormatDescriptor&) { return true; });
}

void ShowEditOptionPage(platform::Console& console) {
  PlainLine(console, "─── Edit options ───");
  PlainLine(console, "");
  // The option text is padded to a fixed width, so the format columns start at the same place on
  // every line. The 8 brightens "   /NAME", the three spaces included.
  HighlightedLine(console,
                  "   /NAME name      set samplename                        " + TextColumns(), 8);
  HighlightedLine(console,
                  "   /NOTE note      set note/comment                      " + TextColumns(), 8);
  PlainLine(console, "");
  HighlightedLine(console,
                  "   /CHANNEL ch     set midi channel                      " + MidiColumns(), 11);
  HighlightedLine(console,
                  "   /NUMBER no      set sample number                     " + MidiColumns(), 10);
  PlainLine(console, "");
  HighlightedLine(console,
                  "   /FORMAT bits    change number of sigificant bits      " + AllColumns(), 10);
  PlainLine(console, "");
  HighlightedLine(console,
                  "   /LOOPSTART pos  set loop start point                  " + LoopColumns(), 13);
  HighlightedLine(console,
                  "   /LOOPEND pos    set loop end point                    " + LoopColumns(), 11);
  HighlightedLine(console,
                  "   /LOOPTYPE type  set loop type (FWD,ALT,NO)            " + LoopColumns(), 12);
  PlainLine(console, "");
  // /MONO has no format columns, so its brightened part is only "   /MONO".
  HighlightedLine(console, "   /MONO ch        convert LEFT, RIGHT, MIX or channel n of several",
                  9);
  PlainLine(console, "");
  // Every format takes the processing: a conversion or a rewrite writes any of them.
  HighlightedLine(console,
                  "   /RATE hz        convert the sample rate (1000-192000) " + AllColumns(), 8);
  HighlightedLine(console,
                  "   /GAIN dB        change the level, refused if it clips " + AllColumns(), 8);
  HighlightedLine(console,
                  "   /NORMALIZE [dB] set the peak level (default 0 dBFS)   " + AllColumns(), 13);
  HighlightedLine(console,
                  "   /DITHER         dither where bits are removed         " + AllColumns(), 10);
  PlainLine(console, "   Done in this order: /MONO, /RATE, /GAIN or /NORMALIZE, /FORMAT (/DITHER)");
}

void ShowDisplayOptionPage(platform::Console& console) {
  PlainLine(console, "─── Display options ───");
  PlainLine(console, "");
  HighlightedLine(console, "   /DATA           display header-data (default)", 8);
  HighlightedLine(console, "   /AUDIO          display audio-data (not implemented)", 9);
}

}  // namespace

// Any other key shows only the box and a blank line.
void ShowHelp(platform::Console& console, std::string_view program, std::string_view key) {
  ShowBox(console);
  PlainLine(console, "");
  if (key == "?") {
    ShowUsagePage(console, program);
  } else if (key == "?E") {
    ShowEditOptionPage(console);
  } else if (key == "?D") {
    ShowDisplayOptionPage(console);
  }
}

// The cells are brightened after Write and before EndLine, while the cursor is still on the row
// just written. The cells run from column 1 and are n wide, so leading spaces count toward n.
void HighlightedLine(platform::Console& console, std::string_view text, int n) {
  console.Write(text);
  console.SetCellAttributes(console.CursorRow(), 1, n, platform::kAttrBright);
  console.EndLine();
}

void RuleLine(platform::Console& console) {
  // The caller's attribute is saved and put back, so the text after the rule is not drawn in dark
  // grey.
  const uint8_t saved = console.Attribute();
  console.SetAttribute(platform::kAttrDarkGrey);
  console.Write(Repeat("─", 79));
  console.EndLine();
  console.SetAttribute(saved);
}

}  // namespace kwm
