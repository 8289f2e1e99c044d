/*
 * Prepares each file's dump in three steps. SettleDumpNumbers fixes the run's channel and every
 * file's sample number, then sets channelGiven, numberGiven and headerEdit in the options.
 * OpenDumpSource opens a file, reads its header with its format's reader and checks that the file
 * holds the data it states. DumpHeaderOf settles the source, rates it, applies the option edits
 * and checks the result against the dump limits.
 */
#include "sender/dump_preparation.hpp"

#include <utility>

#include "app/file_failure.hpp"
#include "app/sample_processing.hpp"
#include "app/source_steps.hpp"
#include "formats/file_source.hpp"
#include "platform/files.hpp"
#include "sender/dump_limits.hpp"

namespace kwm {

Result<DumpNumbers> SettleDumpNumbers(Options& options, const std::vector<Text>& sourceNames) {
  DumpNumbers settled;
  // Without a channel option the run uses channel 0, which the option values then hold too.
  settled.channel = options.channelGiven ? options.values.channel : 0;
  Result<std::vector<uint16_t>> numbers = SampleNumbers(options, sourceNames);
  if (!numbers.ok()) return numbers.stop();
  settled.numbers = std::move(*numbers);
  options.channelGiven = true;
  options.numberGiven = true;
  options.headerEdit = true;
  options.values.channel = settled.channel;
  return settled;
}

Outcome OpenDumpSource(const Text& name, DumpSource& source) {
  source.name = name;
  source.tag = TagOfName(name);
  source.file = platform::OpenForReading(name);
  if (!source.file.IsOpen()) return ErrorStop("Unable to open file " + name.str() + ".");
  const Result<uint16_t> blockSize = ReadSourceHeader(source.tag, source.file, source.header,
                                                      source.extras, kSendBlockSamples, name);
  if (!blockSize.ok()) return blockSize.stop();
  source.blockSize = *blockSize;
  if (platform::IsRegularFile(name.view()) && !HoldsStatedData(source.file, source.header)) {
    // A read error seen while checking gives its own message; otherwise the file is short and is
    // refused as unreadable.
    if (Outcome failed = FileOutcome(source.file); !failed.ok()) return failed;
    return ErrorStop(ErrorMessage(kCantRead, name));
  }
  return {};
}

Result<SampleHeader> DumpHeaderOf(const Options& options, DumpSource& source,
                                  uint16_t sampleNumber, DumpHeaderKind kind) {
  if (Outcome settled = SettleSource(options, source.tag, source.header, source.name);
      !settled.ok()) {
    return settled.stop();
  }
  // Loop points given as options count samples of the result, so they come after /RATE.
  Result<SampleHeader> rated = RatedHeader(options, source.header, source.name);
  if (!rated.ok()) return rated.stop();
  SampleHeader header = *rated;
  ApplyOptionEdits(options, header);
  if (Outcome limits = CheckDumpLimits(header, sampleNumber, source.name, kind); !limits.ok()) {
    return limits.stop();
  }
  return header;
}

}  // namespace kwm
