/*
 * Writes the end-of-run summary, each figure right-aligned in a field of at least eight columns.
 */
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

std::string SummaryNumber(int64_t value) {
  std::string digits = std::to_string(value);
  // Example: 1234 gets four leading spaces; a value of eight or more characters is left unpadded
  // and pushes its line wider.
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
  return digits;
}

void WriteSummary(const SummaryNumbers& numbers) {
  const std::string indent(10, ' ');
  // When every converted sample was written, the Converted line and its blank line are left out.
  if (numbers.converted != numbers.written) {
    Line("Converted " + SummaryNumber(numbers.converted) + " samples");
    Line("");
  }
  Line("Written   " + SummaryNumber(numbers.written) + " samples");
  if (numbers.showPackets) Line(indent + SummaryNumber(numbers.packets) + " packets");
  Line(indent + SummaryNumber(numbers.bytes) + " bytes");
}

}  // namespace kwm
