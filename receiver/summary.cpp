/*
 * Writes the summary as report lines. Continuation lines are indented ten spaces, the width of the
 * labels, so their values line up.
 */
#include "receiver/summary.hpp"

#include <string>

#include "app/run_report.hpp"

namespace kwm {

void WriteReceiveSummary(platform::Console& console, const ReceiveSummary& s) {
  const std::string indent(10, ' ');
  std::string sample = "Sample    " + SummaryNumber(s.numberReceived);
  // The asked-for number is added only when one was asked for and the sampler sent a different
  // one.
  if (!s.listened && s.numberAsked != s.numberReceived) {
    sample += " (asked for " + std::to_string(s.numberAsked) + ")";
  }
  ReportLine(console, sample);
  if (!s.name.empty()) ReportLine(console, "Name      " + s.name);
  ReportLine(console, "Received  " + SummaryNumber(s.samples) + " samples");
  ReportLine(console, indent + SummaryNumber(s.packets) + " packets");
  ReportLine(console, indent + SummaryNumber(s.resends) + " resends asked for");
  ReportLine(console, "Written   " + SummaryNumber(s.bytes) + " bytes (" + s.fileName.str() + ")");
}

}  // namespace kwm
