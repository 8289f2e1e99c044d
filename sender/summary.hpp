#pragma once
// The lines that close a dump.
#include <cstdint>
#include <string>

namespace kwm {

struct SenderSummary {
  int32_t converted = 0;  // samples read from the source
  int32_t written = 0;    // samples handed to the transport
  uint32_t packets = 0;   // data packets sent
  int64_t bytes = 0;      // bytes of the dump messages (SampleBytes)
};

// The value right-aligned in 8 columns with blanks, never cut.
std::string SummaryNumber(int64_t value);

// "Converted ..." and an empty line (only when it differs from written),
// "Written   ... samples", "... packets" and "... bytes".
void WriteSenderSummary(const SenderSummary& summary);

}  // namespace kwm
