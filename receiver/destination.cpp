#include "receiver/destination.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "app/date_text.hpp"
#include "app/destination_file.hpp"
#include "app/file_names.hpp"
#include "app/header_edits.hpp"
#include "app/received_dump.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"

namespace kwm {

void SettleDestination(ReceiverRun& run) {
  run.destinationName = run.line.destinationName;
  run.overwrite = TakeOverwriteMark(run.destinationName);
  run.tag = TagOfName(run.destinationName);
  if (run.tag.empty()) {
    run.tag = kTagKwm;
    run.destinationName.Append(".KWM");
  }
  // Every format kwm writes to a file.
  if (FindWritableFormat(run.tag) == nullptr) {
    FatalError("Unknown fileformat (" + run.destinationName.str() + ").");
  }
  if (!run.overwrite && platform::FileExists(run.destinationName)) {
    FatalError("Destination file exist. Use '!' to overwrite.");
  }
}

void SettleBackupType(ReceiverRun& run) {
  run.tag = run.line.backupType;
  run.overwrite = true;  // each slot's own check has been made
}

void DiscardDestination(ReceiverRun& run) {
  run.file.Close();
  if (run.pending == nullptr || run.pending->finished) return;
  platform::EraseFile(run.pending->temporaryName);
  run.pending->finished = true;
}

void OpenTemporaryDestination(ReceiverRun& run) {
  run.file = ValueOrEnd(OpenDestinationFile(run.destinationName, run.pending));
  // The run still ends through the exit steps, which must take the unfinished file along.
  DisposeAtExit(run.pending);
}

SampleHeader DestinationHeaderOf(ReceiverRun& run, const SampleHeader& dumpHeader) {
  SampleHeader header = HeaderOfDump(dumpHeader);
  header.note.Assign("Received by KWM: " + DateText(platform::TheClock().Today()));
  if (!run.sampleName.empty()) header.name.Assign(run.sampleName);
  ApplyWidthRules(run.tag, header);
  InitSmpExtras(run.extras, header);
  return header;
}

std::string CompleteDestination(ReceiverRun& run, BlockSink& sink) {
  const ErrorCode code = sink.Finish();
  EndOnStop(FileOutcome(run.file));
  if (code != kOk) return ErrorMessage(code, run.destinationName);
  run.bytesWritten = run.file.Size();
  EndOnStop(FileOutcome(run.file));
  if (!run.file.Close()) return ErrorMessage(kCantWrite, run.destinationName);
  return NameFinishedCopy(run.pending.get(), run.destinationName, run.overwrite);
}

}  // namespace kwm
