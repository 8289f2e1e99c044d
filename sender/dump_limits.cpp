#include "sender/dump_limits.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "samplelib/errors.hpp"
#include "samplelib/sds.hpp"

namespace kwm {

void CheckDumpLimits(const SampleHeader& header, uint16_t sampleNumber, const Text& sourceName) {
  if (header.bits == 0 || header.bits > kMaxSdsBits) {
    FatalError("Illegal sample format (" + NumberText(header.bits, 0, ' ') + ").");
  }
  if (!DumpHeaderFits(header, sampleNumber)) FatalError(ErrorMessage(kIllegalFormat, sourceName));
}

}  // namespace kwm
