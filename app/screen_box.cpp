/*
 * Builds the 79-column frame: borders of 77 "─" between corner glyphs, and text lines cut or
 * padded with blanks to the same 77 columns. Each line is written and ended on its own.
 */
#include "app/screen_box.hpp"

#include "app/run_report.hpp"

namespace kwm {
namespace {

constexpr size_t kBoxInside = 77;  // columns between the two edges

std::string Border(std::string_view left, std::string_view right) {
  std::string line(left);
  // The loop counts glyphs, so the width of the border does not depend on how many bytes each
  // glyph takes.
  for (size_t i = 0; i < kBoxInside; ++i) line += "─";
  line += right;
  return line;
}

}  // namespace

std::string BoxTop() {
  return Border("┌", "┐");
}

std::string BoxBottom() {
  return Border("└", "┘");
}

std::string BoxLine(std::string_view inside) {
  std::string line = "│";
  line += inside.substr(0, kBoxInside);
  // Padding is added only to shorter text, so 70 characters get 7 blanks.
  if (inside.size() < kBoxInside) line.append(kBoxInside - inside.size(), ' ');
  line += "│";
  return line;
}

void WriteBox(platform::Console& console, std::initializer_list<std::string_view> lines) {
  ReportLine(console, BoxTop());
  // The lines are written as given; they are not passed through BoxLine here.
  for (std::string_view line : lines) ReportLine(console, line);
  ReportLine(console, BoxBottom());
}

}  // namespace kwm
