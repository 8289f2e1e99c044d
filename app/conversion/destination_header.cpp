/*
 * Finds the destination format from the run's destination tag and writes the header through its
 * writer. The run ends with an error when the format is unknown or has no writer, or when writing
 * fails.
 */
#include "app/conversion/destination_header.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "formats/format_table.hpp"

namespace kwm {

const FormatDescriptor& DestinationFormat(const ConverterRun& run) {
  const FormatDescriptor* format = FindFormat(run.destinationTag);
  if (format == nullptr || format->openWriter == nullptr) {
    FatalError("Unknown file format (" + run.destinationName.str() + ")");
  }
  return *format;
}

void WriteDestinationHeader(ConverterRun& run) {
  const ErrorCode code =
      DestinationFormat(run).writeHeader(run.destination, run.destinationHeader, run.extras);
  // The file's own failure is checked before the writer's code.
  EndOnFileFailure(run.destination);
  if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
}

}  // namespace kwm
