#include "converter/destination_header.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "samplelib/formats.hpp"

namespace kwm {

void WriteDestinationHeader(ConverterRun& run) {
  const FormatTag& tag = run.destinationTag;
  const SampleHeader& header = run.destinationHeader;
  ErrorCode code;
  if (tag == kTagSds) {
    // A field beyond its 7-bit groups (more than 28 bits, a length or loop point beyond
    // 21 bits, a number beyond 14) would put a status byte inside the message: no
    // sampler or reader could take the dump.
    if (!DumpHeaderFits(header, header.number)) {
      FatalError(ErrorMessage(kIllegalFormat, run.destinationName));
    }
    code = WriteSdsHeader(run.destination, header);
  } else if (tag == kTagKwm) {
    code = WriteKwmHeader(run.destination, header);
  } else if (tag == kTagWav) {
    code = WriteWavHeader(run.destination, header);
  } else if (tag == kTagSmp) {
    code = WriteSmpHeader(run.destination, header);
  } else {
    FatalError("Unknown file format (" + run.destinationName.str() + ")");
  }
  if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
}

}  // namespace kwm
