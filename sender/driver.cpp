#include "sender/driver.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "app/sample_processing.hpp"
#include "app/source_steps.hpp"
#include "midi/sds_transport.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"
#include "app/midi_banner.hpp"
#include "app/sending/command_line.hpp"
#include "sender/copy_loop.hpp"
#include "app/sending/dump_limits.hpp"
#include "app/sending/sample_bytes.hpp"
#include "app/sending/source_name.hpp"
#include "app/sending/transfer_report.hpp"
#include "sender/dump_name.hpp"
#include "sender/transport_guard.hpp"

namespace kwm {
namespace {

// Samples per step from a KWM or WAV source.
constexpr uint16_t kRawBlockSize = 600;

void TakeCommandLine(const ArgumentList& arguments, SenderRun& run) {
  SenderCommandLine line = ParseSenderCommandLine(arguments);
  run.sourceNames = line.sourceNames;
  run.options = line.options;
  run.stepDelay = line.stepDelay;
  run.portBase = line.portBase;
}

// The dump always carries the command line's channel and number, or channel 0 (shown
// as 1) and number 0: never those stored in the file. Later files count the number up,
// or each takes its own from its name. A number no dump header carries refuses the run.
void SettleMidiParameter(SenderRun& run) {
  Options& options = run.options;
  run.midiChannel = options.channelGiven ? options.values.channel : 0;
  run.sampleNumbers = SampleNumbers(options, run.sourceNames);
  options.channelGiven = true;
  options.numberGiven = true;
  options.headerEdit = true;
  options.values.channel = run.midiChannel;
}

DumpHeaderKind HeaderKind(const SenderRun& run) {
  return run.options.extendedHeader ? DumpHeaderKind::kExtended : DumpHeaderKind::kStandard;
}

// Makes file i of the run the current one: its name, kind and sample number.
void SelectFile(SenderRun& run, size_t i) {
  run.fileIndex = i;
  run.sourceName = run.sourceNames[i];
  run.midiNumber = run.sampleNumbers[i];
  run.options.values.number = run.midiNumber;
  run.sourceTag = TagOfName(run.sourceName);
}

void OpenSource(SenderRun& run) {
  run.source = platform::OpenForReading(run.sourceName);
  if (!run.source.IsOpen()) FatalError("Unable to open file " + run.sourceName.str() + ".");
}

void OpenTransport(SenderRun& run) {
  const ErrorCode code =
      run.transport->OpenSdsTransport(run.midiChannel, run.sampleNumbers[0], run.portBase);
  if (code == kMidiAbort) {
    // Esc while the interface did not answer: nothing went out yet.
    EndOnStop(AbortedStop());
  }
  if (code != kOk) FatalError("Unable to reset MIDI.");
  GuardTransport(run);
}

void PrepareDestinationHeader(SenderRun& run) {
  // Channel and number are always given by now (SettleMidiParameter): the packet checksum
  // uses the header's channel, which must be the channel sent on.
  // Loop points given as options count samples of the result, so they come after /RATE.
  run.destinationHeader = ValueOrEnd(RatedHeader(run.options, run.sourceHeader, run.sourceName));
  ApplyOptionEdits(run.options, run.destinationHeader);
}

// A gain that would clip refuses the file before anything is sent.
void PlanFileProcessing(SenderRun& run) {
  if (!ProcessingGiven(run.options)) return;
  if (run.fileIndex < run.plannedProcessing.size()) {
    run.processing = run.plannedProcessing[run.fileIndex];
    return;
  }
  const CopySource from{run.source, run.sourceHeader, run.blockSize, run.sourceName};
  run.processing = ValueOrEnd(PlanProcessing(
      run.options, from, NarrowedBits(run.options, run.sourceHeader, run.destinationHeader),
      run.block));
  run.plannedProcessing.push_back(run.processing);
}

// Reads the current file's header and settles what its dump header will say; ends the
// run when the file cannot be sent.
void ReadAndCheckHeader(SenderRun& run) {
  run.blockSize = ValueOrEnd(ReadSourceHeader(run.sourceTag, run.source, run.sourceHeader,
                                              run.extras, kRawBlockSize, run.sourceName));
  // A dump states its length before the data: a source without all of them is refused
  // before anything goes out, never sent as if it were whole. (A pipe's length is not
  // known before it is read; its reads still fail the dump if it ends early.)
  if (platform::IsRegularFile(run.sourceName.view()) &&
      !HoldsStatedData(run.source, run.sourceHeader)) {
    EndOnStop(FileOutcome(run.source));
    FatalError(ErrorMessage(kCantRead, run.sourceName));
  }
  EndOnStop(SettleSource(run.options, run.sourceTag, run.sourceHeader, run.sourceName));
  PrepareDestinationHeader(run);
  CheckDumpLimits(run.destinationHeader, run.midiNumber, run.sourceName, HeaderKind(run));
  PlanFileProcessing(run);
}

// Every file is opened and its header checked before anything is sent, so that a bad
// file refuses the whole run.
void CheckEveryFile(SenderRun& run) {
  for (size_t i = 0; i < run.sourceNames.size(); ++i) {
    SelectFile(run, i);
    CheckSourceName(run.sourceName, run.sourceTag);
  }
  for (size_t i = 0; i < run.sourceNames.size(); ++i) {
    SelectFile(run, i);
    OpenSource(run);
    ReadAndCheckHeader(run);
    run.source.Close();
  }
}

// Several files: a line before each dump says which one goes out as which sample.
void AnnounceFile(const SenderRun& run) {
  if (run.sourceNames.size() < 2) return;
  auto& console = platform::TheConsole();
  console.Write("Sample " + std::to_string(run.midiNumber) + ": " + run.sourceName.str());
  console.EndLine();
}

// The sampler gets the name right after the dump's last packet; no answer is awaited.
void SendName(SenderRun& run) {
  if (run.options.noName) return;
  const std::string name =
      DumpName(run.destinationHeader, run.sourceName.view(), run.options.numberFromName);
  if (name.empty()) return;  // nothing to name it by
  const ErrorCode code = run.transport->SendSdsName(name);
  if (code != kOk) FailTransport(code, run.sourceName.view());
}

void FinishDump(SenderRun& run, MidiSink& sink) {
  EndOnBreak();
  CheckDumpResult(run, sink.Finish());
  SendName(run);
  SummaryNumbers summary;
  summary.converted = run.converted;
  summary.written = run.written;
  summary.showPackets = true;  // the destination is always SDS data
  summary.packets = run.packetWriter.packetsWritten;
  summary.bytes = SampleBytes(run.destinationHeader, kTagMidi, HeaderKind(run));
  WriteSummary(summary);
  if (ProcessingGiven(run.options)) ReportProcessing(run.processing, run.sourceHeader.rate);
  auto& console = platform::TheConsole();
  console.Write(TransferReportLine(run.transport->sds.sender.Figures()));
  console.EndLine();
}

// One file's dump: header, data, summary and transfer report.
void SendFile(SenderRun& run, size_t i) {
  SelectFile(run, i);
  OpenSource(run);
  ReadAndCheckHeader(run);
  AnnounceFile(run);
  EndOnBreak();
  run.transport->sds.transportNumber = run.midiNumber;
  run.transport->sds.headerKind = HeaderKind(run);
  MidiSink sink(*run.transport, run.packetWriter, run.stepDelay);
  CheckDumpResult(run, sink.Begin(run.destinationHeader));

  // The bar counts samples read, which /RATE makes differ from those sent.
  StartMidiProgressBar(run.bar, run.sourceHeader.length, run.titleRow);
  SendSampleData(run, sink);
  FinishProgressBar(run.bar);
  if (run.aborted) EndAborted(run);
  FinishDump(run, sink);
  run.source.Close();
}

// The normal end does the exit step's work itself.
void CloseAll(SenderRun& run) {
  EndOnBreak();
  ReleaseTransportGuard();
  run.source.Close();
  const ErrorCode code = run.transport->CloseSdsTransport();
  if (code != kOk) FailTransport(code, "");
  EndOnBreak();
}

}  // namespace

void RunSender(const ArgumentList& arguments, SenderRun& run, MidiLink& link) {
  run.transport.emplace(link, platform::TheClock(), platform::TheKeyboard());
  platform::TheConsole().SetAttribute(platform::kAttrNormal);
  TakeCommandLine(arguments, run);
  WriteSenderBanner();
  // Two rows up is the banner's title line, where every dump shows its progress.
  run.titleRow = static_cast<uint8_t>(platform::TheConsole().CursorRow() - 2);
  SettleMidiParameter(run);
  CheckEveryFile(run);
  OpenTransport(run);
  for (size_t i = 0; i < run.sourceNames.size(); ++i) SendFile(run, i);
  CloseAll(run);
}

}  // namespace kwm
