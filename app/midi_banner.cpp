#include "app/midi_banner.hpp"

#include "app/run_report.hpp"

namespace kwm {
namespace {

constexpr size_t kInnerWidth = 77;

}  // namespace

std::string SenderBorder(std::string_view left, std::string_view right) {
  std::string line(left);
  for (size_t i = 0; i < kInnerWidth; ++i) line += "─";
  line += right;
  return line;
}

std::string SenderBoxLine(std::string inside) {
  inside.resize(kInnerWidth, ' ');
  return "│" + inside + "│";
}

std::string SenderTitleLine() {
  // The frame in column 1, "KwmSend v1.2" from column 3, the purpose from column 22.
  return SenderBoxLine(" KwmSend v1.2       Transmit sample by MIDI");
}

void WriteSenderBox(std::string_view titleLine, std::string_view purposeLine) {
  ReportLine(SenderBorder("┌", "┐"));
  ReportLine(titleLine);
  if (!purposeLine.empty()) ReportLine(purposeLine);
  ReportLine(SenderBorder("└", "┘"));
}

void WriteSenderBanner() {
  WriteSenderBox(SenderTitleLine(), "");
}

}  // namespace kwm
