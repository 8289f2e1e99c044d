/*
 * Checks, before anything is sent, that each header and each consecutive sample number fits what a
 * dump header can encode. Any failure goes to FatalError.
 */
#include "app/sending/dump_limits.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "core/errors.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {

void CheckDumpLimits(const SampleHeader& header, uint16_t sampleNumber, const Text& sourceName) {
  // A width of 0 or above 28 bits is refused before the other fields are checked, and the message
  // names the width itself.
  if (header.bits == 0 || header.bits > kMaxSdsBits) {
    FatalError("Illegal sample format (" + NumberText(header.bits, 0, ' ') + ").");
  }
  if (!DumpHeaderFits(header, sampleNumber)) FatalError(ErrorMessage(kIllegalFormat, sourceName));
}

void CheckSampleNumbers(uint16_t firstNumber, const std::vector<Text>& sourceNames) {
  for (size_t i = 0; i < sourceNames.size(); ++i) {
    // The sum is done in 64 bits so it cannot wrap. For example, a first number of 16380 with five
    // files gives 16384 for the fifth file, which is above the limit.
    const int64_t number = int64_t{firstNumber} + static_cast<int64_t>(i);
    if (number > kMaxSdsNumber) {
      FatalError("Sample number " + std::to_string(number) + " (" + sourceNames[i].str() +
                 ") is above " + std::to_string(kMaxSdsNumber) + ". Nothing was sent.");
    }
  }
}

}  // namespace kwm
