#pragma once
// The lines that close a conversion.
#include <cstdint>
#include <string>

namespace kwm {

struct SummaryNumbers {
  int32_t converted = 0;        // samples read from the source
  int32_t written = 0;          // samples handed to the destination
  bool sdsDestination = false;  // show the packet count
  uint32_t packets = 0;
  int64_t bytes = 0;  // size of the destination file
};

// The value right-aligned in 8 columns, never cut.
std::string SummaryNumber(int64_t value);

// "Converted ..." (only when it differs from written, then an empty line),
// "Written   ... samples", for SDS "... packets", and "... bytes".
void WriteSummary(const SummaryNumbers& numbers);

}  // namespace kwm
