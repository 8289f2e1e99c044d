#pragma once
// Report lines the programs print at the end of a copy: the summary, the position of a
// failed read, and the end of a run the user broke off.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/stop.hpp"
#include "platform/console.hpp"

namespace kwm {

struct SummaryNumbers {
  int32_t converted = 0;     // samples read from the source
  int32_t written = 0;       // samples handed to the destination
  bool showPackets = false;  // the destination is SDS data
  uint32_t packets = 0;
  int64_t bytes = 0;
};

// One line of a report on the console.
void ReportLine(platform::Console& console, std::string_view text);

// The stop of a run the user broke off: "Aborted." and exit status 1.
Stop AbortedStop();

// The value right-aligned in 8 columns, never cut.
std::string SummaryNumber(int64_t value);

// "Converted ..." and an empty line (only when it differs from written),
// "Written   ... samples", for SDS data "... packets", and "... bytes".
void WriteSummary(platform::Console& console, const SummaryNumbers& numbers);

}  // namespace kwm
