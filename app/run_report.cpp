/*
 * Formats the report at the end of a copy. Numbers are right-aligned to a fixed width after labels
 * padded to ten columns, so the figures of every line stack up.
 */
#include "app/run_report.hpp"

#include "platform/process.hpp"

namespace kwm {

void ReportLine(platform::Console& console, std::string_view text) {
  console.Write(text);
  console.EndLine();
}

Stop AbortedStop() {
  Stop stop = NoticeStop("Aborted.");
  stop.status = platform::kExitByUser;
  return stop;
}

std::string SummaryNumber(int64_t value) {
  std::string digits = std::to_string(value);
  // This only pads: a value of nine characters or more stays whole and widens its line. For
  // example, 1234 becomes four blanks followed by "1234".
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
  return digits;
}

void WriteSummary(platform::Console& console, const SummaryNumbers& numbers) {
  // Ten blanks match the width of "Converted " and "Written   ", so the packet and byte counts sit
  // under the sample counts.
  const std::string indent(10, ' ');
  if (numbers.converted != numbers.written) {
    ReportLine(console, "Converted " + SummaryNumber(numbers.converted) + " samples");
    ReportLine(console, "");
  }
  ReportLine(console, "Written   " + SummaryNumber(numbers.written) + " samples");
  if (numbers.showPackets) {
    ReportLine(console, indent + SummaryNumber(numbers.packets) + " packets");
  }
  ReportLine(console, indent + SummaryNumber(numbers.bytes) + " bytes");
}

}  // namespace kwm
