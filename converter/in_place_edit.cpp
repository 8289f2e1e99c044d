#include "converter/in_place_edit.hpp"

#include "cli/fatal_error.hpp"
#include "converter/destination_header.hpp"
#include "converter/header_edits.hpp"
#include "samplelib/formats.hpp"

namespace kwm {

bool InPlaceHeaderFits(const ConverterRun& run) {
  if (run.sourceTag != kTagKwm) return true;  // SDS, SMP and WAV headers have fixed sizes
  return KwmHeaderSize(run.destinationHeader) == run.source.Position();
}

void EditInPlace(ConverterRun& run) {
  const Options& options = run.options;
  // Writing an unchanged header could only do harm: a WAV file's own header may hold more
  // chunks than the canonical one that would replace it.
  if (options.headerEdit) {
    WriteDestinationHeader(run);
    const bool loopEdit = options.loopStartGiven || options.loopEndGiven || options.loopTypeGiven;
    if (run.destinationTag == kTagSmp && loopEdit) {
      ErrorCode code = WriteSmpFirstLoop(run.destination, run.destinationHeader);
      if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
    }
  }
  run.source.Close();
  if (!run.destination.Close()) FatalError(ErrorMessage(kCantWrite, run.destinationName));
}

}  // namespace kwm
