#include "converter/in_place_edit.hpp"

#include "cli/fatal_error.hpp"
#include "converter/destination_header.hpp"
#include "converter/header_edits.hpp"
#include "samplelib/format_table.hpp"

namespace kwm {

bool InPlaceHeaderFits(const ConverterRun& run) {
  const FormatDescriptor* format = FindFormat(run.sourceTag);
  // A header of chunks is rewritten with its data through a temporary file.
  if (!format->fixedHeader) return false;
  if (format->headerSize == nullptr) return true;
  return format->headerSize(run.destinationHeader) == run.source.Position();
}

void EditInPlace(ConverterRun& run) {
  const Options& options = run.options;
  // Writing an unchanged header could only do harm: a WAV file's own header may hold more
  // chunks than the canonical one that would replace it.
  if (options.headerEdit) {
    WriteDestinationHeader(run);
    const bool loopEdit = options.loopStartGiven || options.loopEndGiven || options.loopTypeGiven;
    const FormatDescriptor* format = FindFormat(run.destinationTag);
    if (format->writeLoopInPlace != nullptr && loopEdit) {
      ErrorCode code = format->writeLoopInPlace(run.destination, run.destinationHeader);
      if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
    }
  }
  run.source.Close();
  if (!run.destination.Close()) FatalError(ErrorMessage(kCantWrite, run.destinationName));
}

}  // namespace kwm
