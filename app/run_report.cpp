#include "app/run_report.hpp"

#include "platform/host.hpp"
#include "platform/process.hpp"

namespace kwm {

void ReportLine(std::string_view text) {
  auto& console = platform::TheConsole();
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
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
  return digits;
}

void WriteSummary(const SummaryNumbers& numbers) {
  const std::string indent(10, ' ');
  if (numbers.converted != numbers.written) {
    ReportLine("Converted " + SummaryNumber(numbers.converted) + " samples");
    ReportLine("");
  }
  ReportLine("Written   " + SummaryNumber(numbers.written) + " samples");
  if (numbers.showPackets) ReportLine(indent + SummaryNumber(numbers.packets) + " packets");
  ReportLine(indent + SummaryNumber(numbers.bytes) + " bytes");
}

}  // namespace kwm
