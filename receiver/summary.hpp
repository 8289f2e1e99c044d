#pragma once
// The lines a complete receive ends with.
#include <cstdint>
#include <string>

#include "core/text.hpp"
#include "platform/console.hpp"

namespace kwm {

struct ReceiveSummary {
  uint16_t numberAsked = 0;
  uint16_t numberReceived = 0;
  bool listened = false;  // nothing was asked for
  std::string name;       // the sampler's name of the sample; empty: none given
  int32_t samples = 0;
  uint32_t packets = 0;
  uint32_t resends = 0;
  int64_t bytes = 0;
  Text fileName;
};

// "Sample    ... (asked for ...)", "Name      ..." when the sampler gave one, "Received  ... samples", "... packets",
// "... resends asked for", "Written   ... bytes (NAME)".
void WriteReceiveSummary(platform::Console& console, const ReceiveSummary& summary);

}  // namespace kwm
