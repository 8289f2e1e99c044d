#include "receiver/summary.hpp"

#include <string>

#include "app/run_report.hpp"

namespace kwm {

void WriteReceiveSummary(const ReceiveSummary& s) {
  const std::string indent(10, ' ');
  std::string sample = "Sample    " + SummaryNumber(s.numberReceived);
  if (!s.listened && s.numberAsked != s.numberReceived) {
    sample += " (asked for " + std::to_string(s.numberAsked) + ")";
  }
  ReportLine(sample);
  if (!s.name.empty()) ReportLine("Name      " + s.name);
  ReportLine("Received  " + SummaryNumber(s.samples) + " samples");
  ReportLine(indent + SummaryNumber(s.packets) + " packets");
  ReportLine(indent + SummaryNumber(s.resends) + " resends asked for");
  ReportLine("Written   " + SummaryNumber(s.bytes) + " bytes (" + s.fileName.str() + ")");
}

}  // namespace kwm
