/*
 * Writes the closing counts of a dump, one line each, with the numbers right-aligned.
 */
#include "sender/summary.hpp"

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
  // Digits are padded on the left to 8 columns, so 1234 becomes "    1234". A longer number stays
  // whole.
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
  return digits;
}

void WriteSenderSummary(const SenderSummary& summary) {
  const std::string indent(10, ' ');
  // The "Converted" line appears only when samples read and samples written differ.
  if (summary.converted != summary.written) {
    Line("Converted " + SummaryNumber(summary.converted) + " samples");
    Line("");
  }
  Line("Written   " + SummaryNumber(summary.written) + " samples");
  Line(indent + SummaryNumber(summary.packets) + " packets");
  Line(indent + SummaryNumber(summary.bytes) + " bytes");
}

}  // namespace kwm
