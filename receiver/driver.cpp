#include "receiver/driver.hpp"

#include "app/file_failure.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/file_names.hpp"
#include "app/received_dump.hpp"
#include "app/run_report.hpp"
#include "sds/sds_receiver.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "receiver/backup_slot.hpp"
#include "receiver/backup_table.hpp"
#include "receiver/banner.hpp"
#include "receiver/command_line.hpp"
#include "receiver/destination.hpp"
#include "receiver/dump_link.hpp"
#include "receiver/summary.hpp"
#include "formats/file_sink.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

// From here every way out leaves the interface reset (the run's guard), and breaks are
// recorded, so that the MIDI waits stop the run.
Outcome OpenInterface(ReceiverRun& run) {
  MidiLink& link = *run.link;
  if (link.Open(run.line.portBase) != kOk) return ErrorStop("Unable to reset MIDI.");
  run.interfaceGuard.emplace(link);
  return {};
}

// The destination file as the dump's sink: its header made from the dump header, and
// the bar on the banner's title line moving as the packets arrive.
class ReceivingSink final : public BlockSink {
 public:
  explicit ReceivingSink(ReceiverRun& run)
      : run_(run),
        file_(run.file, *FindFormat(run.tag), run.extras, SdsFileEnd::kExactPackets) {}
  ErrorCode Begin(const SampleHeader& dumpHeader) override {
    StartMidiProgressBar(run_.bar, dumpHeader.length, run_.titleRow);
    return file_.Begin(DestinationHeaderOf(run_, dumpHeader));
  }
  ErrorCode Take(SampleBlock& block) override {
    const ErrorCode code = file_.Take(block);
    UpdateProgressBar(run_.bar, file_.SamplesWritten());
    return code;
  }
  // The whole file: its end written, closed and given its name.
  ErrorCode Finish() override {
    failure_ = CompleteDestination(run_, file_);
    return failure_.ok() ? kOk : kCantWrite;
  }
  // What to report for a failure the sink gave `code` for.
  Stop FailureStop(ErrorCode code) const {
    return failure_.ok() ? ErrorStop(ErrorMessage(code, run_.destinationName)) : failure_.stop();
  }

 private:
  ReceiverRun& run_;
  FileSink file_;
  Outcome failure_;  // of Finish
};

// The stop of a run whose dump (or name exchange) did not complete.
Stop FailedStop(ReceiverRun& run, const LinkResult& result, const SampleHeader& dumpHeader,
                const ReceivingSink* sink) {
  if (Outcome failed = FileOutcome(run.file); !failed.ok()) return failed.stop();
  // No closing sweep: the run ends within a second after its limit.
  ClearProgressBar(run.bar);
  switch (result.end) {
    case LinkEnd::kAborted:
      ReportLine(run.host.console, "Aborted.");
      return QuietStop(platform::kExitByUser);
    case LinkEnd::kFailed:
      return ErrorStop(ReceiveFailureMessage(result.failure, dumpHeader));
    case LinkEnd::kSinkFailed:
      return sink != nullptr ? sink->FailureStop(result.code)
                             : ErrorStop(ErrorMessage(result.code, run.destinationName));
    default:
      return ErrorStop(ErrorMessage(result.code, ""));
  }
}

// The sample's name, asked for before its dump so that the file is written with it once.
// A run that listens sends nothing, so it learns no name.
Outcome AskName(ReceiverRun& run, uint16_t number) {
  run.sampleName.clear();
  if (run.line.listen) return {};
  const LinkResult result =
      AskSampleName(*run.input, run.line.channel, number, run.sampleName);
  if (result.end != LinkEnd::kComplete) return FailedStop(run, result, SampleHeader(), nullptr);
  return {};
}

Outcome ReceiveOneFile(ReceiverRun& run) {
  if (Outcome settled = SettleDestination(run); !settled.ok()) return settled;
  // The interface first: until it is open a break ends the program at once, which must
  // leave no temporary file behind.
  if (Outcome opened = OpenInterface(run); !opened.ok()) return opened;
  if (Outcome named = AskName(run, run.line.number); !named.ok()) return named;
  if (Outcome opened = OpenTemporaryDestination(run); !opened.ok()) return opened;

  SdsReceiver receiver({run.line.channel, run.line.number, run.line.listen});
  ReceivingSink sink(run);
  const LinkResult result = RunDumpLink(*run.input, receiver, sink);
  if (result.end != LinkEnd::kComplete) return FailedStop(run, result, receiver.Header(), &sink);
  FinishProgressBar(run.bar);

  ReceiveSummary summary;
  summary.numberAsked = run.line.number;
  summary.numberReceived = receiver.Header().number;
  summary.listened = run.line.listen;
  summary.name = run.sampleName;
  summary.samples = receiver.SamplesReceived();
  summary.packets = receiver.PacketsReceived();
  summary.resends = receiver.ResendsAsked();
  summary.bytes = run.bytesWritten;
  summary.fileName = run.destinationName;
  WriteReceiveSummary(run.host.console, summary);
  return {};
}

// One slot of a backup into its file; the row tells what became of it. A failure other
// than an empty or cancelled slot stops the run (after the table of what was saved).
Result<BackupRow> ReceiveSlot(ReceiverRun& run, const Text& directory, bool overwrite,
                              uint16_t number, const std::vector<BackupRow>& rows) {
  BackupRow row;
  row.number = number;
  if (Outcome named = AskName(run, number); !named.ok()) return named.stop();
  row.name = run.sampleName;
  row.file = BackupFileName(number, run.sampleName, run.line.backupType);
  run.destinationName.Assign(directory.str() + "/" + row.file);
  if (!overwrite && platform::FileExists(run.destinationName)) {
    WriteBackupTable(run.host.console, rows);
    return ErrorStop("Destination file exist (" + run.destinationName.str() +
                     "). Use '!' after the directory to overwrite.");
  }
  if (Outcome opened = OpenTemporaryDestination(run); !opened.ok()) {
    WriteBackupTable(run.host.console, rows);
    return opened.stop();
  }
  SdsReceiver receiver({run.line.channel, number, false});
  ReceivingSink sink(run);
  const LinkResult result = RunDumpLink(*run.input, receiver, sink);
  if (result.end == LinkEnd::kComplete) {
    FinishProgressBar(run.bar);
    return SavedRow(number, row.name, row.file, receiver);
  }
  DiscardDestination(run);
  if (const std::optional<SlotOutcome> skipped = SkippedSlot(result)) {
    if (*skipped == SlotOutcome::kCancelled) ClearProgressBar(run.bar);
    row.outcome = *skipped;
    return row;
  }
  WriteBackupTable(run.host.console, rows);
  return FailedStop(run, result, receiver.Header(), &sink);
}

Outcome ReceiveBackup(ReceiverRun& run) {
  Text directory = run.line.destinationName;
  const bool overwrite = TakeOverwriteMark(directory);
  if (run.line.listen) return ErrorStop("Option /LISTEN receives one sample, not a backup.");
  if (!platform::IsDirectory(directory) &&
      (platform::FileExists(directory) || !platform::MakeDirectory(directory))) {
    return ErrorStop("Unable to create directory " + directory.str() + ".");
  }
  SettleBackupType(run);
  if (Outcome opened = OpenInterface(run); !opened.ok()) return opened;
  std::vector<BackupRow> rows;
  for (const uint16_t number : run.line.numbers) {
    Result<BackupRow> row = ReceiveSlot(run, directory, overwrite, number, rows);
    if (!row.ok()) return row.stop();
    rows.push_back(*row);
  }
  WriteBackupTable(run.host.console, rows);
  return {};
}

// Several numbers, or a directory as the destination.
bool IsBackup(const ReceiverCommandLine& line) {
  Text name = line.destinationName;
  TakeOverwriteMark(name);
  return line.numbers.size() > 1 || platform::IsDirectory(name);
}

}  // namespace

Outcome RunReceiver(const ArgumentList& arguments, ReceiverRun& run, MidiLink& link) {
  run.link = &link;
  run.input.emplace(link, run.host.clock, run.host.keyboard);
  platform::Console& console = run.host.console;
  console.SetAttribute(platform::kAttrNormal);
  Result<ReceiverCommandLine> line = ParseReceiverCommandLine(arguments);
  if (!line.ok()) return line.stop();
  run.line = *line;
  WriteReceiverBanner(console);
  run.titleRow = static_cast<uint8_t>(console.CursorRow() - 2);
  return IsBackup(run.line) ? ReceiveBackup(run) : ReceiveOneFile(run);
}

}  // namespace kwm
