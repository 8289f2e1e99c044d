#include "receiver/destination.hpp"

#include <algorithm>
#include <string>

#include "cli/fatal_error.hpp"
#include "converter/date_text.hpp"
#include "converter/file_names.hpp"
#include "converter/header_edits.hpp"
#include "converter/pending_file.hpp"
#include "converter/temporary_file.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
#include "samplelib/format_table.hpp"
#include "samplelib/formats.hpp"

namespace kwm {

void SettleDestination(ReceiverRun& run) {
  run.destinationName = run.line.destinationName;
  run.overwrite = TakeOverwriteMark(run.destinationName);
  // The extension of the file's own name: a "." in a directory name is none.
  const std::string_view name = run.destinationName.view();
  run.tag = TagOfName(name.substr(platform::DirectoryPart(name).size()));
  if (run.tag.empty()) {
    run.tag = kTagKwm;
    run.destinationName.Append(".KWM");
  }
  // Every format kwm writes to a file; MIDI is the other direction.
  if (!IsWritableTag(run.tag) || run.tag == kTagMidi) {
    FatalError("Unknown fileformat (" + run.destinationName.str() + ").");
  }
  if (!run.overwrite && platform::FileExists(run.destinationName)) {
    FatalError("Destination file exist. Use '!' to overwrite.");
  }
}

void OpenTemporaryDestination(ReceiverRun& run) {
  const Text& destination = run.destinationName;
  const bool exists = platform::FileExists(destination);
  if (exists && !platform::IsRegularFile(destination)) {
    // A device or FIFO has no name to rename over: it is written as it is.
    run.file = platform::CreateFile(destination);
  } else {
    Text temporaryName;
    run.file = TryCreateTemporaryFile(destination, temporaryName);
    if (run.file.IsOpen()) {
      run.pending = WatchPendingFile(temporaryName.str(), destination.str(), exists);
    }
  }
  if (!run.file.IsOpen()) FatalError("Unable to create file " + destination.str() + ".");
}

ErrorCode BeginDestination(ReceiverRun& run, const SampleHeader& dumpHeader) {
  SampleHeader& header = run.header;
  InitSampleHeader(header);
  header.note.Assign("Received by KWM: " + DateText(platform::TheClock().Today()));
  header.channel = dumpHeader.channel;
  header.number = dumpHeader.number;
  header.bits = dumpHeader.bits;
  header.rate = dumpHeader.rate;
  header.length = dumpHeader.length;
  header.loopStart = dumpHeader.loopStart;
  header.loopEnd = dumpHeader.loopEnd;
  header.loopType = dumpHeader.loopType;
  ApplyWidthRules(run.tag, header);
  InitSmpExtras(run.extras, header);
  run.written = 0;
  const FormatDescriptor* format = FindFormat(run.tag);
  if (format->packets) InitSdsPacketWriter(run.packetWriter, header);
  return format->writeHeader(run.file, header, run.extras);
}

ErrorCode WriteDestinationSamples(ReceiverRun& run, const SampleBlock& samples) {
  SampleBlock& block = run.block;
  block.signedData = samples.signedData;
  block.count = samples.count;
  std::copy(samples.words, samples.words + samples.count, block.words);
  // Samples of more than 16 bits keep their low bits.
  block.wide = samples.wide;
  if (samples.wide) std::copy(samples.lows, samples.lows + samples.count, block.lows);
  ConvertBlockSignedness(block, run.tag, run.header.bits);
  run.written += block.count;
  if (run.tag == kTagSds) return WriteSdsPackets(run.packetWriter, run.file, block);
  return WriteSampleBlock(run.file, block, LayoutOf(run.tag, run.header));
}

int64_t CompleteDestination(ReceiverRun& run) {
  ErrorCode code = kOk;
  if (run.tag == kTagSds && run.packetWriter.pending.count > 0) {
    code = FlushSdsPacketWriter(run.packetWriter, run.file);
  } else if (run.tag != kTagSds && FindFormat(run.tag)->writeTrailer != nullptr) {
    code = FindFormat(run.tag)->writeTrailer(run.file, run.header, run.extras);
  }
  const std::string failed = ErrorMessage(kCantWrite, run.destinationName);
  if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
  if (!run.file.Flush() || run.file.WriteFailed()) FatalError(failed);
  const int64_t size = run.file.Size();
  if (!run.file.Close()) FatalError(failed);
  if (run.pending && !FinishPendingFile(*run.pending, run.overwrite)) {
    // Only a file that appeared during the run stops a rename that may not replace.
    if (!run.overwrite && platform::FileExists(run.destinationName)) {
      FatalError("Destination file exist. Use '!' to overwrite.");
    }
    FatalError("Unable to create file " + run.destinationName.str() + ".");
  }
  return size;
}

}  // namespace kwm
