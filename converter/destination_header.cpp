#include "converter/destination_header.hpp"

#include <string>

#include "app/file_failure.hpp"
#include "formats/format_table.hpp"

namespace kwm {

Result<const FormatDescriptor*> DestinationFormat(const ConverterRun& run) {
  const FormatDescriptor* format = FindFormat(run.destinationTag);
  if (format == nullptr || format->openWriter == nullptr) {
    return ErrorStop("Unknown file format (" + run.destinationName.str() + ")");
  }
  return format;
}

Outcome WriteDestinationHeader(ConverterRun& run) {
  const Result<const FormatDescriptor*> format = DestinationFormat(run);
  if (!format.ok()) return format.stop();
  const ErrorCode code = (*format)->writeHeader(run.destination, run.destinationHeader, run.extras);
  if (Outcome file = FileOutcome(run.destination); !file.ok()) return file;
  if (code != kOk) return ErrorStop(ErrorMessage(code, run.destinationName));
  return {};
}

}  // namespace kwm
