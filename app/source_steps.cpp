/*
 * Reads a source header with the reader registered for its format tag, then SettleSource fits the
 * header to the options: a width from /FORMAT for float data, and one channel chosen through
 * /MONO. ReadSourceHeader comes first, and the step count it returns is how many samples the copy
 * reads per step.
 */
#include "app/source_steps.hpp"

#include "app/file_failure.hpp"
#include "formats/format_table.hpp"

namespace kwm {

Result<uint16_t> ReadSourceHeader(const FormatTag& sourceTag, platform::File& source,
                                  SampleHeader& sourceHeader, SmpExtras& extras,
                                  uint16_t rawBlockSize, const Text& sourceName,
                                  std::string_view noteWhenNone) {
  const FormatDescriptor* format = FindFormat(sourceTag);
  // A tag with no table entry and a format that cannot be read get the same message.
  if (format == nullptr || !format->readable) {
    return ErrorStop("Unknown fileformat (" + sourceName.str() + ").");
  }
  sourceHeader.note.Assign(noteWhenNone);  // the reader of a format with a note replaces it
  const ErrorCode code = format->readHeader(source, sourceHeader, extras);
  // The state of the file is checked before the reader's code, so a file failure is reported as
  // such, whatever the reader returned.
  if (Outcome file = FileOutcome(source); !file.ok()) return file.stop();
  if (code != kOk) return ErrorStop(ErrorMessage(code, sourceName));

  // stepSamples gets the header just read together with the raw block size.
  return format->stepSamples(sourceHeader, rawBlockSize);
}

Outcome SettleSource(const Options& options, const FormatTag& sourceTag, SampleHeader& sourceHeader,
                     const Text& sourceName) {
  DataLayout& stored = sourceHeader.stored;
  // Float data without /FORMAT is left as float.
  if (stored.isFloat && options.formatGiven) {
    sourceHeader.bits = options.values.bits;
    stored.bits = sourceHeader.bits;
    // For example, /FORMAT 16 on a float source sets both the header and the stored layout to 16
    // bits, with the sign convention the tag uses at that width.
    stored.twosComplement = IsTwosComplement(sourceTag, sourceHeader.bits);
  }
  if (sourceHeader.channels == 1) return {};
  if (!options.monoGiven) {
    return ErrorStop("Sorry, this version handles only mono samples. Choose a channel with /MONO.");
  }
  // The mix skips this range check. A 2-channel source with /MONO 3 stops with "Source has 2
  // channels, no channel 3".
  if (options.mono != kMixChannels && options.mono > sourceHeader.channels) {
    return ErrorStop("Source has " + std::to_string(sourceHeader.channels) +
                     " channels, no channel " + std::to_string(options.mono) + " (" +
                     sourceName.str() + ").");
  }
  // take records the channel, or the mix, to be read from the stored data, and from here on the
  // header describes one channel.
  stored.take = options.mono;
  sourceHeader.channels = 1;
  return {};
}

}  // namespace kwm
