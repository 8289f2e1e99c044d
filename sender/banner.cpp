/*
 * Draws the sender's box on the console: borders of 77 "─" between two corners, and a title line
 * padded to the same inner width, so all three lines run 79 columns.
 */
#include "sender/banner.hpp"

#include "platform/host.hpp"

namespace kwm {
namespace {

constexpr size_t kInnerWidth = 77;

void Line(const std::string& text) {
  auto& console = platform::TheConsole();
  console.Write(text);
  console.EndLine();
}

}  // namespace

std::string SenderBorder(std::string_view left, std::string_view right) {
  std::string line(left);
  for (size_t i = 0; i < kInnerWidth; ++i) line += "─";
  line += right;
  return line;
}

std::string SenderTitleLine() {
  // The frame in column 1, "KwmSend v1.2" from column 3, the purpose from column 22.
  std::string inside = " KwmSend v1.2       Transmit sample by MIDI";
  // resize pads with blanks, or cuts a longer text, keeping the right edge in column 79.
  inside.resize(kInnerWidth, ' ');
  return "│" + inside + "│";
}

void WriteSenderBanner() {
  Line(SenderBorder("┌", "┐"));
  Line(SenderTitleLine());
  Line(SenderBorder("└", "┘"));
}

}  // namespace kwm
