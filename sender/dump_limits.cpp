#include "sender/dump_limits.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "core/errors.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {

void CheckDumpLimits(const SampleHeader& header, uint16_t sampleNumber, const Text& sourceName) {
  if (header.bits == 0 || header.bits > kMaxSdsBits) {
    FatalError("Illegal sample format (" + NumberText(header.bits, 0, ' ') + ").");
  }
  if (!DumpHeaderFits(header, sampleNumber)) FatalError(ErrorMessage(kIllegalFormat, sourceName));
}

}  // namespace kwm
