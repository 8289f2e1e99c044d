/*
 * Finds the destination's format by its tag, and refuses a format that is missing or cannot be
 * written.
 */
#include "converter/destination_header.hpp"

#include <string>

#include "formats/format_table.hpp"

namespace kwm {

Result<const FormatDescriptor*> DestinationFormat(const ConverterRun& run) {
  const FormatDescriptor* format = FindFormat(run.destinationTag);
  // A missing tag and an entry without a writer both stop here.
  if (format == nullptr || format->openWriter == nullptr) {
    return ErrorStop("Unknown file format (" + run.destinationName.str() + ")");
  }
  return format;
}

}  // namespace kwm
