#include "receiver/driver.hpp"

#include <string>
#include <vector>

#include "app/fatal_error.hpp"
#include "app/file_names.hpp"
#include "app/file_failure.hpp"
#include "app/received_dump.hpp"
#include "app/run_report.hpp"
#include "sds/sds_receiver.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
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

// The interface is closed as the sender leaves it, but no message goes to the sampler. It
// runs as the program ends, when the outcome has been told: an interface that does not
// answer within this time is left as it is.
constexpr double kResetSeconds = 1.0;

void OpenInterface(ReceiverRun& run) {
  MidiLink& link = *run.link;
  if (link.Open(run.line.portBase) != kOk) FatalError("Unable to reset MIDI.");
  // From here every way out leaves the interface reset; breaks are recorded, so that the
  // MIDI waits end the run through these steps.
  platform::AddExitStep([&link] {
    platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
    platform::ClearBreak();
    link.Close(kResetSeconds);
  });
  platform::InstallBreakHandling(platform::BreakMode::kRecord);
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
    return failure_.empty() ? kOk : kCantWrite;
  }
  // What to report for a failure the sink gave `code` for.
  std::string FailureMessage(ErrorCode code) const {
    return failure_.empty() ? ErrorMessage(code, run_.destinationName) : failure_;
  }

 private:
  ReceiverRun& run_;
  FileSink file_;
  std::string failure_;  // of Finish
};

// Ends a run whose dump (or name exchange) did not complete.
[[noreturn]] void EndFailed(ReceiverRun& run, const LinkResult& result,
                            const SampleHeader& dumpHeader, const ReceivingSink* sink) {
  EndOnStop(FileOutcome(run.file));
  // No closing sweep: the run ends within a second after its limit.
  ClearProgressBar(run.bar);
  switch (result.end) {
    case LinkEnd::kAborted:
      EndOnStop(AbortedStop());
      [[fallthrough]];  // not reached: the stop has ended the run
    case LinkEnd::kFailed:
      FatalError(ReceiveFailureMessage(result.failure, dumpHeader));
    case LinkEnd::kSinkFailed:
      FatalError(sink != nullptr ? sink->FailureMessage(result.code)
                                 : ErrorMessage(result.code, run.destinationName));
    default:
      FatalError(ErrorMessage(result.code, ""));
  }
}

// The sample's name, asked for before its dump so that the file is written with it once.
// A run that listens sends nothing, so it learns no name.
void AskName(ReceiverRun& run, uint16_t number) {
  run.sampleName.clear();
  if (run.line.listen) return;
  const LinkResult result =
      AskSampleName(*run.input, run.line.channel, number, run.sampleName);
  if (result.end != LinkEnd::kComplete) EndFailed(run, result, SampleHeader(), nullptr);
}

void ReceiveOneFile(ReceiverRun& run) {
  SettleDestination(run);
  // The interface first: until it is open a break ends the program at once, which must
  // leave no temporary file behind.
  OpenInterface(run);
  AskName(run, run.line.number);
  OpenTemporaryDestination(run);

  SdsReceiver receiver({run.line.channel, run.line.number, run.line.listen});
  ReceivingSink sink(run);
  const LinkResult result = RunDumpLink(*run.input, receiver, sink);
  if (result.end != LinkEnd::kComplete) EndFailed(run, result, receiver.Header(), &sink);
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
  WriteReceiveSummary(summary);
}

// One slot of a backup into its file; the row tells what became of it. A failure other
// than an empty or cancelled slot ends the run (after the table of what was saved).
BackupRow ReceiveSlot(ReceiverRun& run, const Text& directory, bool overwrite, uint16_t number,
                      const std::vector<BackupRow>& rows) {
  BackupRow row;
  row.number = number;
  AskName(run, number);
  row.name = run.sampleName;
  row.file = BackupFileName(number, run.sampleName, run.line.backupType);
  run.destinationName.Assign(directory.str() + "/" + row.file);
  if (!overwrite && platform::FileExists(run.destinationName)) {
    WriteBackupTable(rows);
    FatalError("Destination file exist (" + run.destinationName.str() + "). Use '!' after the directory to overwrite.");
  }
  OpenTemporaryDestination(run);
  SdsReceiver receiver({run.line.channel, number, false});
  ReceivingSink sink(run);
  const LinkResult result = RunDumpLink(*run.input, receiver, sink);
  if (result.end == LinkEnd::kComplete) {
    FinishProgressBar(run.bar);
    row.samples = receiver.SamplesReceived();
    row.bits = receiver.Header().bits;
    row.rate = receiver.Header().rate;
    return row;
  }
  DiscardDestination(run);
  if (result.end == LinkEnd::kFailed && result.failure == ReceiveFailure::kNoHeader) {
    row.outcome = SlotOutcome::kEmpty;
    return row;
  }
  if (result.end == LinkEnd::kFailed && result.failure == ReceiveFailure::kCancelled) {
    ClearProgressBar(run.bar);
    row.outcome = SlotOutcome::kCancelled;
    return row;
  }
  WriteBackupTable(rows);
  EndFailed(run, result, receiver.Header(), &sink);
}

void ReceiveBackup(ReceiverRun& run) {
  Text directory = run.line.destinationName;
  const bool overwrite = TakeOverwriteMark(directory);
  if (run.line.listen) FatalError("Option /LISTEN receives one sample, not a backup.");
  if (!platform::IsDirectory(directory) &&
      (platform::FileExists(directory) || !platform::MakeDirectory(directory))) {
    FatalError("Unable to create directory " + directory.str() + ".");
  }
  SettleBackupType(run);
  OpenInterface(run);
  std::vector<BackupRow> rows;
  for (const uint16_t number : run.line.numbers) {
    rows.push_back(ReceiveSlot(run, directory, overwrite, number, rows));
  }
  WriteBackupTable(rows);
}

// Several numbers, or a directory as the destination.
bool IsBackup(const ReceiverCommandLine& line) {
  Text name = line.destinationName;
  TakeOverwriteMark(name);
  return line.numbers.size() > 1 || platform::IsDirectory(name);
}

}  // namespace

void RunReceiver(const ArgumentList& arguments, ReceiverRun& run, MidiLink& link) {
  run.link = &link;
  run.input.emplace(link, platform::TheClock(), platform::TheKeyboard());
  auto& console = platform::TheConsole();
  console.SetAttribute(platform::kAttrNormal);
  run.line = ParseReceiverCommandLine(arguments);
  WriteReceiverBanner();
  run.titleRow = static_cast<uint8_t>(console.CursorRow() - 2);
  if (IsBackup(run.line)) {
    ReceiveBackup(run);
  } else {
    ReceiveOneFile(run);
  }
}

}  // namespace kwm
