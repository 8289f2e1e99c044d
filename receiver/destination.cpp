#include "receiver/destination.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "converter/date_text.hpp"
#include "converter/file_names.hpp"
#include "converter/header_edits.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
#include "receiver/failure.hpp"
#include "samplelib/formats.hpp"

namespace kwm {
namespace {

constexpr int kTemporaryNames = 1000;

void EraseUnlessKept(ReceiverRun& run) {
  if (run.kept || run.temporaryName.empty()) return;
  run.file.Close();
  platform::EraseFile(run.temporaryName);
}

}  // namespace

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
    FailReceive("Unknown fileformat (" + run.destinationName.str() + ").");
  }
  if (!run.overwrite && platform::FileExists(run.destinationName)) {
    FailReceive("Destination file exist. Use '!' to overwrite.");
  }
}

void OpenTemporaryDestination(ReceiverRun& run) {
  const std::string directory = platform::DirectoryPart(run.destinationName);
  for (int number = 0; number < kTemporaryNames; ++number) {
    const std::string name = directory + "KWM$RECV." + NumberText(number, 3, '0');
    platform::File file = platform::CreateNewFile(name);
    if (file.IsOpen()) {
      run.file = std::move(file);
      run.temporaryName.Assign(name);
      platform::AddExitStep([&run] { EraseUnlessKept(run); });
      return;
    }
    // Taken by another file (or another run): try the next number.
    if (platform::FileExists(name)) continue;
    break;
  }
  FailReceive("Unable to create file " + run.destinationName.str() + ".");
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
  if (run.tag == kTagSds) {
    InitSdsPacketWriter(run.packetWriter, header);
    return WriteSdsHeader(run.file, header);
  }
  if (run.tag == kTagWav) return WriteWavHeader(run.file, header);
  if (run.tag == kTagSmp) return WriteSmpHeader(run.file, header);
  return WriteKwmHeader(run.file, header);
}

ErrorCode WriteDestinationSamples(ReceiverRun& run, const SampleBlock& samples) {
  SampleBlock& block = run.block;
  block.signedData = samples.signedData;
  block.count = samples.count;
  std::copy(samples.words, samples.words + samples.count, block.words);
  ConvertBlockSignedness(block, run.tag, run.header.bits);
  run.written += block.count;
  if (run.tag == kTagSds) return WriteSdsPackets(run.packetWriter, run.file, block);
  return WriteSampleBlock(run.file, block, run.tag, run.header.bits);
}

int64_t CompleteDestination(ReceiverRun& run) {
  ErrorCode code = kOk;
  if (run.tag == kTagSds && run.packetWriter.pending.count > 0) {
    code = FlushSdsPacketWriter(run.packetWriter, run.file);
  } else if (run.tag == kTagSmp) {
    code = WriteSmpTrailer(run.file, run.header, run.extras);
  }
  const std::string failed = ErrorMessage(kCantWrite, run.destinationName);
  if (code != kOk) FailReceive(ErrorMessage(code, run.destinationName));
  if (!run.file.Flush() || run.file.WriteFailed()) FailReceive(failed);
  const int64_t size = run.file.Size();
  if (!run.file.Close()) FailReceive(failed);
  if (!platform::RenameFile(run.temporaryName, run.destinationName)) {
    FailReceive("Unable to create file " + run.destinationName.str() + ".");
  }
  run.kept = true;
  return size;
}

}  // namespace kwm
