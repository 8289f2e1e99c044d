#include "receiver/destination.hpp"

#include <algorithm>
#include <string>

#include "cli/fatal_error.hpp"
#include "converter/date_text.hpp"
#include "converter/destination_file.hpp"
#include "converter/file_names.hpp"
#include "converter/header_edits.hpp"
#include "converter/pending_file.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
#include "samplelib/format_table.hpp"
#include "samplelib/formats.hpp"

namespace kwm {

void SettleDestination(ReceiverRun& run) {
  run.destinationName = run.line.destinationName;
  run.overwrite = TakeOverwriteMark(run.destinationName);
  run.tag = TagOfName(run.destinationName);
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
  run.file = OpenDestinationFile(run.destinationName, run.pending);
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
  run.format = FindFormat(run.tag);
  run.layout = LayoutOf(run.tag, header);
  run.twosComplement = IsTwosComplement(run.tag, header.bits);
  if (run.format->packets) InitSdsPacketWriter(run.packetWriter, header);
  return run.format->writeHeader(run.file, header, run.extras);
}

ErrorCode WriteDestinationSamples(ReceiverRun& run, const SampleBlock& samples) {
  SampleBlock& block = run.block;
  block.signedData = samples.signedData;
  block.count = samples.count;
  std::copy(samples.words, samples.words + samples.count, block.words);
  // Samples of more than 16 bits keep their low bits.
  block.wide = samples.wide;
  if (samples.wide) std::copy(samples.lows, samples.lows + samples.count, block.lows);
  ConvertBlockSignedness(block, run.twosComplement);
  run.written += block.count;
  if (run.format->packets) return WriteSdsPackets(run.packetWriter, run.file, block);
  return WriteSampleBlock(run.file, block, run.layout);
}

int64_t CompleteDestination(ReceiverRun& run) {
  ErrorCode code = kOk;
  if (run.format->packets) {
    // Only a partly filled last packet: the file holds exactly the dump received.
    if (run.packetWriter.pending.count > 0) code = FlushSdsPacketWriter(run.packetWriter, run.file);
  } else if (run.format->writeTrailer != nullptr) {
    code = run.format->writeTrailer(run.file, run.header, run.extras);
  }
  const std::string failed = ErrorMessage(kCantWrite, run.destinationName);
  if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
  if (!run.file.Flush() || run.file.WriteFailed()) FatalError(failed);
  const int64_t size = run.file.Size();
  if (!run.file.Close()) FatalError(failed);
  NameFinishedDestination(run.pending.get(), run.destinationName, run.overwrite);
  return size;
}

}  // namespace kwm
