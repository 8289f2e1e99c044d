#include "app/source_steps.hpp"

#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "formats/format_table.hpp"

namespace kwm {

uint16_t ReadSourceHeader(const FormatTag& sourceTag, platform::File& source,
                          SampleHeader& sourceHeader, SmpExtras& extras, uint16_t rawBlockSize,
                          const Text& sourceName, std::string_view noteWhenNone) {
  const FormatDescriptor* format = FindFormat(sourceTag);
  if (format == nullptr || !format->readable) {
    FatalError("Unknown fileformat (" + sourceName.str() + ").");
  }
  sourceHeader.note.Assign(noteWhenNone);  // the reader of a format with a note replaces it
  const ErrorCode code = format->readHeader(source, sourceHeader, extras);
  EndOnFileFailure(source);
  if (code != kOk) FatalError(ErrorMessage(code, sourceName));

  return format->stepSamples(sourceHeader, rawBlockSize);
}

void SettleSource(const Options& options, const FormatTag& sourceTag, SampleHeader& sourceHeader,
                  const Text& sourceName) {
  DataLayout& stored = sourceHeader.stored;
  if (stored.isFloat && options.formatGiven) {
    sourceHeader.bits = options.values.bits;
    stored.bits = sourceHeader.bits;
    stored.twosComplement = IsTwosComplement(sourceTag, sourceHeader.bits);
  }
  if (sourceHeader.channels == 1) return;
  if (!options.monoGiven) {
    FatalError("Sorry, this version handles only mono samples. Choose a channel with /MONO.");
  }
  if (options.mono != kMixChannels && options.mono > sourceHeader.channels) {
    FatalError("Source has " + std::to_string(sourceHeader.channels) + " channels, no channel " +
               std::to_string(options.mono) + " (" + sourceName.str() + ").");
  }
  stored.take = options.mono;
  sourceHeader.channels = 1;
}

}  // namespace kwm
