#include "sender/dump_limits.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "samplelib/errors.hpp"
#include "samplelib/field_buffer.hpp"
#include "samplelib/sds.hpp"

namespace kwm {

void CheckDumpLimits(const SampleHeader& header, uint16_t sampleNumber, const Text& sourceName) {
  if (header.bits == 0 || header.bits > kMaxSdsBits) {
    FatalError("Illegal sample format (" + NumberText(header.bits, 0, ' ') + ").");
  }
  // The header as it would go out: every field is checked in the form it travels in.
  FieldBuffer message;
  BuildSdsDumpHeader(message, header, 0, sampleNumber);
  for (uint16_t i = 1; i + 1 < message.used; ++i) {
    if (message.bytes[i] >= 0x80) FatalError(ErrorMessage(kIllegalFormat, sourceName));
  }
}

}  // namespace kwm
