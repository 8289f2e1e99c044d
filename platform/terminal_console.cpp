#include "platform/terminal_console.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/display_text.hpp"

namespace kwm::platform {
namespace {

// PC colour numbers to ANSI colour numbers (PC 1 is blue, ANSI 1 is red).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kSaveCursor[] = {'\x1b', '7', '\0'};  // position and colour
constexpr char kRestoreCursor[] = {'\x1b', '8', '\0'};

size_t GlyphLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

TerminalConsole::TerminalConsole(int fd, bool interactive, bool monochrome)
    : fd_(fd), interactive_(interactive), monochrome_(monochrome) {
  rows_.emplace_back();
}

TerminalConsole::~TerminalConsole() {
  Flush();
}

std::string TerminalConsole::SelectSequence(uint8_t attribute, bool monochrome) {
  if (attribute == kAttrNormal) return "\x1b[0m";
  if (attribute == kAttrBarReverse) return "\x1b[0;7m";
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  if (monochrome) {
    // No colour: bright text stands out as bold, dark grey as faint, a background as
    // reverse video.
    if (bg != 0) return "\x1b[0;7m";
    if (fg == kAttrDarkGrey) return "\x1b[0;2m";
    if (fg & 0x08) return "\x1b[0;1m";
    return "\x1b[0m";
  }
  std::string s = "\x1b[0";
  // Appended piece by piece: "literal" + std::string draws a false -Wrestrict from GCC 12.
  s += ';';
  s += std::to_string(((fg & 0x08) ? 90 : 30) + kPcToAnsi[fg & 7]);
  if (bg != 0) {
    s += ';';
    s += std::to_string(40 + kPcToAnsi[bg]);
  }
  if (attribute & 0x80) s += ";5";
  s += "m";
  return s;
}

void TerminalConsole::Emit(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() > 8192) Flush();
}

void TerminalConsole::SelectAttribute(uint8_t attribute) {
  if (!interactive_ || shownAttribute_ == attribute) return;
  Emit(SelectSequence(attribute, monochrome_));
  shownAttribute_ = attribute;
}

void TerminalConsole::Write(std::string_view text) {
  std::string shown = ToDisplayText(text);
  SelectAttribute(attribute_);
  Emit(shown);
  if (!interactive_) return;
  auto& row = rows_.back();
  for (size_t i = 0; i < shown.size();) {
    size_t n = GlyphLength(static_cast<unsigned char>(shown[i]));
    row.push_back(Cell{shown.substr(i, n), attribute_});
    i += n;
  }
}

void TerminalConsole::EndLine() {
  // The colour ends with the text, so that a line feed does not paint the next row.
  if (interactive_ && shownAttribute_ != kAttrNormal) {
    Emit("\x1b[0m");
    shownAttribute_ = kAttrNormal;
  }
  Emit("\n");
  rows_.emplace_back();
  Flush();
}

void TerminalConsole::ClearToEndOfLine() {
  if (!interactive_) return;
  SelectAttribute(attribute_);
  Emit("\x1b[K");
}

TerminalConsole::ScreenSize TerminalConsole::QueryScreenSize() const {
  struct winsize size {};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

void TerminalConsole::SetCellAttributes(int row, int column, int count, uint8_t attribute) {
  if (!interactive_ || count <= 0 || row < 1 || row > CursorRow() || column < 1) return;
  auto& cells = rows_[static_cast<size_t>(row - 1)];
  // Only cells that hold written characters are repainted: writing blanks past the end of
  // a row could wrap onto the next screen line and overwrite its text.
  const size_t first = static_cast<size_t>(column - 1);
  if (first >= cells.size()) return;
  const size_t end = std::min(cells.size(), first + static_cast<size_t>(count));

  // Screen lines from the first painted cell up to the cursor. A row longer than the
  // screen is wide took several lines when it was written; without a known width every
  // row is one line.
  const ScreenSize screen = QueryScreenSize();
  const size_t width = static_cast<size_t>(screen.columns);
  auto lineOf = [width](size_t cellIndex) { return width == 0 ? 0 : cellIndex / width; };
  auto linesTaken = [width](size_t cellCount) {
    return width == 0 || cellCount == 0 ? size_t{1} : (cellCount + width - 1) / width;
  };
  const auto& cursorCells = rows_.back();
  size_t up = cursorCells.empty() ? 0 : lineOf(cursorCells.size() - 1);
  for (size_t r = static_cast<size_t>(row - 1); r + 1 < rows_.size(); ++r) {
    up += linesTaken(rows_[r].size());
  }
  up -= lineOf(first);
  // A line that scrolled off the top of the screen cannot be reached: a cursor move
  // would stop at the top line and repaint the wrong text.
  if (screen.rows > 0 && up >= static_cast<size_t>(screen.rows)) return;
  const size_t across = width == 0 ? first : first % width;

  std::string seq(kSaveCursor);
  if (up > 0) seq += "\x1b[" + std::to_string(up) + "A";
  seq += "\r";
  if (across > 0) seq += "\x1b[" + std::to_string(across) + "C";
  seq += SelectSequence(attribute, monochrome_);
  for (size_t i = first; i < end; ++i) {
    cells[i].attribute = attribute;
    seq += cells[i].glyph;
  }
  seq += kRestoreCursor;
  Emit(seq);
  shownAttribute_ = -1;  // not every terminal restores the colour with the cursor
  SelectAttribute(attribute_);
  Flush();
}

void TerminalConsole::Flush() {
  size_t done = 0;
  while (done < out_.size()) {
    ssize_t r = ::write(fd_, out_.data() + done, out_.size() - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // a closed or full standard output loses the text, not the file work
    }
  }
  out_.clear();
}

}  // namespace kwm::platform
