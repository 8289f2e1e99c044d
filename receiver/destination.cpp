/*
 * Settles, opens and completes the destination file of a received sample, keeping its state in
 * ReceiverRun. SettleDestination fixes the name, tag and overwrite flag that
 * OpenTemporaryDestination and CompleteDestination then use. DestinationHeaderOf gives the header
 * the sink begins with, and DiscardDestination drops a file that never completed.
 */
#include "receiver/destination.hpp"

#include <string>

#include "app/file_failure.hpp"

#include "app/destination_file.hpp"
#include "app/file_names.hpp"
#include "receiver/backup_slot.hpp"
#include "platform/files.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"

namespace kwm {
Outcome SettleDestination(ReceiverRun& run) {
  run.destinationName = run.line.destinationName;
  // The "!" comes off before the tag is read, so the extension is looked for at the end of the
  // real name.
  run.overwrite = TakeOverwriteMark(run.destinationName);
  run.tag = TagOfName(run.destinationName);
  // No extension: the file becomes KWM, and "PIANO" becomes "PIANO.KWM".
  if (run.tag.empty()) {
    run.tag = kTagKwm;
    run.destinationName.Append(".KWM");
  }
  // Every format kwm writes to a file.
  if (FindWritableFormat(run.tag) == nullptr) {
    return ErrorStop("Unknown fileformat (" + run.destinationName.str() + ").");
  }
  // The existence check uses the final name, ".KWM" included.
  if (!run.overwrite && platform::FileExists(run.destinationName)) {
    return ErrorStop("Destination file exist. Use '!' to overwrite.");
  }
  return {};
}

void SettleBackupType(ReceiverRun& run) {
  run.tag = run.line.backupType;
  run.overwrite = true;  // each slot's own check has been made
}

void DiscardDestination(ReceiverRun& run) {
  // The pending state stays owned by the run; only its pointer is passed.
  DiscardUnfinished(run.file, run.pending.get());
}

Outcome OpenTemporaryDestination(ReceiverRun& run) {
  Result<platform::File> file =
      OpenDestinationFile(run.destinationName, run.pending, run.host.diskFault);
  if (!file.ok()) return file.stop();
  run.file = std::move(*file);
  return {};
}

SampleHeader DestinationHeaderOf(ReceiverRun& run, const SampleHeader& dumpHeader) {
  // The note's date comes from the host clock; the name is the one asked for before the dump.
  return ReceivedFileHeader(dumpHeader, run.sampleName, run.tag, run.host.clock.Today(),
                            run.extras);
}

Outcome CompleteDestination(ReceiverRun& run, BlockSink& sink) {
  const ErrorCode code = sink.Finish();
  // File errors are checked before the sink's code, so a disk failure is reported as such.
  if (Outcome failed = FileOutcome(run.file); !failed.ok()) return failed;
  if (code != kOk) return ErrorStop(ErrorMessage(code, run.destinationName));
  run.bytesWritten = run.file.Size();
  // Checked again after reading the size, since that read can fail too.
  if (Outcome failed = FileOutcome(run.file); !failed.ok()) return failed;
  if (!run.file.Close()) return ErrorStop(ErrorMessage(kCantWrite, run.destinationName));
  // Renaming comes last; an empty string means the file now has its name, and with overwrite an
  // existing file is replaced only here.
  std::string failure = NameFinishedCopy(run.pending.get(), run.destinationName, run.overwrite);
  if (!failure.empty()) return ErrorStop(std::move(failure));
  return {};
}

}  // namespace kwm
