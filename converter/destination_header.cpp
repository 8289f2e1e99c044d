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
    // A dump header cannot describe more than 28 bits, nor more samples than its 21-bit
    // length field holds; such a file could not be read back whole.
    if (header.bits > kMaxSdsBits || header.length > kMaxSdsLength) {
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
