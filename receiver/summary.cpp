#include "receiver/summary.hpp"

#include <string>

#include "cli/run_report.hpp"
#include "platform/host.hpp"

namespace kwm {
namespace {

void Line(const std::string& text) {
  auto& console = platform::TheConsole();
  console.Write(text);
  console.EndLine();
}

}  // namespace

void WriteReceiveSummary(const ReceiveSummary& s) {
  const std::string indent(10, ' ');
  std::string sample = "Sample    " + SummaryNumber(s.numberReceived);
  if (!s.listened && s.numberAsked != s.numberReceived) {
    sample += " (asked for " + std::to_string(s.numberAsked) + ")";
  }
  Line(sample);
  Line("Received  " + SummaryNumber(s.samples) + " samples");
  Line(indent + SummaryNumber(s.packets) + " packets");
  Line(indent + SummaryNumber(s.resends) + " resends asked for");
  Line("Written   " + SummaryNumber(s.bytes) + " bytes (" + s.fileName.str() + ")");
}

}  // namespace kwm
