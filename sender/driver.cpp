#include "sender/driver.hpp"

#include <string>

#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "app/sample_processing.hpp"
#include "app/source_steps.hpp"
#include "midi/sds_transport.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"
#include "app/midi_banner.hpp"
#include "app/sending/command_line.hpp"
#include "app/sending/help_page.hpp"
#include "sender/copy_loop.hpp"
#include "app/sending/dump_limits.hpp"
#include "app/sending/sample_bytes.hpp"
#include "app/sending/source_name.hpp"
#include "app/sending/transfer_report.hpp"
#include "sender/dump_name.hpp"
#include "sender/held_send.hpp"
#include "sender/transport_guard.hpp"

namespace kwm {
namespace {

// Samples per step from a KWM or WAV source.
constexpr uint16_t kRawBlockSize = 600;

Outcome TakeCommandLine(const ArgumentList& arguments, SenderRun& run) {
  Result<SenderCommandLine> parsed = ParseSenderCommandLine(arguments);
  if (!parsed.ok()) return parsed.stop();
  const SenderCommandLine& line = *parsed;
  run.sourceNames = line.sourceNames;
  run.options = line.options;
  run.stepDelay = line.stepDelay;
  run.portBase = line.portBase;
  return {};
}

// The dump always carries the command line's channel and number, or channel 0 (shown
// as 1) and number 0: never those stored in the file. Later files count the number up,
// or each takes its own from its name. A number no dump header carries refuses the run.
Outcome SettleMidiParameter(SenderRun& run) {
  Options& options = run.options;
  run.midiChannel = options.channelGiven ? options.values.channel : 0;
  Result<std::vector<uint16_t>> numbers = SampleNumbers(options, run.sourceNames);
  if (!numbers.ok()) return numbers.stop();
  run.sampleNumbers = std::move(*numbers);
  options.channelGiven = true;
  options.numberGiven = true;
  options.headerEdit = true;
  options.values.channel = run.midiChannel;
  return {};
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

Outcome OpenSource(SenderRun& run) {
  run.source = platform::OpenForReading(run.sourceName);
  if (!run.source.IsOpen()) return ErrorStop("Unable to open file " + run.sourceName.str() + ".");
  return {};
}

Outcome OpenTransport(SenderRun& run) {
  const ErrorCode code =
      run.transport->OpenSdsTransport(run.midiChannel, run.sampleNumbers[0], run.portBase);
  if (code == kMidiAbort) {
    // Esc while the interface did not answer: nothing went out yet.
    ReportLine(run.host.console, "Aborted.");
    return QuietStop(platform::kExitByUser);
  }
  if (code != kOk) return ErrorStop("Unable to reset MIDI.");
  run.transportGuard.emplace(*run.transport, run.source, run.host.console);
  return {};
}

Outcome PrepareDestinationHeader(SenderRun& run) {
  // Channel and number are always given by now (SettleMidiParameter): the packet checksum
  // uses the header's channel, which must be the channel sent on.
  // Loop points given as options count samples of the result, so they come after /RATE.
  Result<SampleHeader> rated = RatedHeader(run.options, run.sourceHeader, run.sourceName);
  if (!rated.ok()) return rated.stop();
  run.destinationHeader = *rated;
  ApplyOptionEdits(run.options, run.destinationHeader);
  return {};
}

// A gain that would clip refuses the file before anything is sent.
Outcome PlanFileProcessing(SenderRun& run) {
  if (run.options.loops.EditsGiven()) return PrepareHeldSend(run);
  if (!ProcessingGiven(run.options)) return {};
  if (run.fileIndex < run.plannedProcessing.size()) {
    run.processing = run.plannedProcessing[run.fileIndex];
    return {};
  }
  const CopySource from{run.source, run.sourceHeader, run.blockSize, run.sourceName};
  Result<dsp::ProcessingSettings> planned = PlanProcessing(
      run.options, from, NarrowedBits(run.options, run.sourceHeader, run.destinationHeader),
      run.block);
  if (!planned.ok()) return planned.stop();
  run.processing = *planned;
  run.plannedProcessing.push_back(run.processing);
  return {};
}

// Reads the current file's header and settles what its dump header will say; stops the
// run when the file cannot be sent.
Outcome ReadAndCheckHeader(SenderRun& run) {
  const Result<uint16_t> blockSize = ReadSourceHeader(
      run.sourceTag, run.source, run.sourceHeader, run.extras, kRawBlockSize, run.sourceName);
  if (!blockSize.ok()) return blockSize.stop();
  run.blockSize = *blockSize;
  // A dump states its length before the data: a source without all of them is refused
  // before anything goes out, never sent as if it were whole. (A pipe's length is not
  // known before it is read; its reads still fail the dump if it ends early.)
  if (platform::IsRegularFile(run.sourceName.view()) &&
      !HoldsStatedData(run.source, run.sourceHeader)) {
    if (Outcome failed = FileOutcome(run.source); !failed.ok()) return failed;
    return ErrorStop(ErrorMessage(kCantRead, run.sourceName));
  }
  if (Outcome settled = SettleSource(run.options, run.sourceTag, run.sourceHeader, run.sourceName);
      !settled.ok()) {
    return settled;
  }
  if (Outcome prepared = PrepareDestinationHeader(run); !prepared.ok()) return prepared;
  if (Outcome limits = CheckDumpLimits(run.destinationHeader, run.midiNumber, run.sourceName,
                                       HeaderKind(run));
      !limits.ok()) {
    return limits;
  }
  return PlanFileProcessing(run);
}

// Every file is opened and its header checked before anything is sent, so that a bad
// file refuses the whole run.
Outcome CheckEveryFile(SenderRun& run) {
  for (size_t i = 0; i < run.sourceNames.size(); ++i) {
    SelectFile(run, i);
    if (Outcome named = CheckSourceName(run.sourceName, run.sourceTag); !named.ok()) return named;
  }
  for (size_t i = 0; i < run.sourceNames.size(); ++i) {
    SelectFile(run, i);
    if (Outcome opened = OpenSource(run); !opened.ok()) return opened;
    if (Outcome checked = ReadAndCheckHeader(run); !checked.ok()) return checked;
    run.held = {};  // read again when the file is sent
    run.source.Close();
  }
  return {};
}

// Several files: a line before each dump says which one goes out as which sample.
void AnnounceFile(const SenderRun& run) {
  if (run.sourceNames.size() < 2) return;
  platform::Console& console = run.host.console;
  console.Write("Sample " + std::to_string(run.midiNumber) + ": " + run.sourceName.str());
  console.EndLine();
}

// The sampler gets the name right after the dump's last packet; no answer is awaited.
Outcome SendName(SenderRun& run) {
  if (run.options.noName) return {};
  const std::string name =
      DumpName(run.destinationHeader, run.sourceName.view(), run.options.numberFromName);
  if (name.empty()) return {};  // nothing to name it by
  const ErrorCode code = run.transport->SendSdsName(name);
  if (code != kOk) return TransportStop(code, run.sourceName.view());
  return {};
}

Outcome FinishDump(SenderRun& run, MidiSink& sink) {
  if (Outcome broken = StopOnBreak(); !broken.ok()) return broken;
  if (Outcome finished = CheckDumpResult(run, sink.Finish()); !finished.ok()) return finished;
  if (Outcome named = SendName(run); !named.ok()) return named;
  const Result<int64_t> bytes = SampleBytes(run.destinationHeader, kTagMidi, HeaderKind(run));
  if (!bytes.ok()) return bytes.stop();
  SummaryNumbers summary;
  summary.converted = run.converted;
  summary.written = run.written;
  summary.showPackets = true;  // the destination is always SDS data
  summary.packets = run.packetWriter.packetsWritten;
  summary.bytes = *bytes;
  platform::Console& console = run.host.console;
  WriteSummary(console, summary);
  if (run.options.loops.EditsGiven()) {
    ReportHeldCopy(console, run.processing, run.sourceHeader.rate, run.destinationHeader,
                   run.loopPlan);
  } else if (ProcessingGiven(run.options)) {
    ReportProcessing(console, run.processing, run.sourceHeader.rate);
  }
  console.Write(TransferReportLine(run.transport->sds.sender.Figures()));
  console.EndLine();
  return {};
}

// One file's dump: header, data, summary and transfer report.
Outcome SendFile(SenderRun& run, size_t i) {
  SelectFile(run, i);
  if (Outcome opened = OpenSource(run); !opened.ok()) return opened;
  if (Outcome checked = ReadAndCheckHeader(run); !checked.ok()) return checked;
  AnnounceFile(run);
  if (Outcome broken = StopOnBreak(); !broken.ok()) return broken;
  run.transport->sds.transportNumber = run.midiNumber;
  run.transport->sds.headerKind = HeaderKind(run);
  MidiSink sink(*run.transport, run.packetWriter, run.stepDelay);
  if (Outcome begun = CheckDumpResult(run, sink.Begin(run.destinationHeader)); !begun.ok()) {
    return begun;
  }

  // The bar counts samples read, which /RATE makes differ from those sent.
  StartMidiProgressBar(run.bar, run.sourceHeader.length, run.titleRow);
  if (Outcome sent = SendSampleData(run, sink); !sent.ok()) return sent;
  FinishProgressBar(run.bar);
  if (run.aborted) return AbortDump(run);
  if (Outcome finished = FinishDump(run, sink); !finished.ok()) return finished;
  run.source.Close();
  return {};
}

// The normal end does the guard's work itself.
Outcome CloseAll(SenderRun& run) {
  if (Outcome broken = StopOnBreak(); !broken.ok()) return broken;
  run.transportGuard->Release();
  run.source.Close();
  const ErrorCode code = run.transport->CloseSdsTransport();
  if (code != kOk) return TransportStop(code, "");
  return StopOnBreak();
}

}  // namespace

Outcome RunSender(const ArgumentList& arguments, SenderRun& run, MidiLink& link) {
  platform::Console& console = run.host.console;
  run.transport.emplace(link, run.host.clock, run.host.keyboard);
  console.SetAttribute(platform::kAttrNormal);
  if (Outcome taken = TakeCommandLine(arguments, run); !taken.ok()) return taken;
  WriteSenderBanner(console);
  // Two rows up is the banner's title line, where every dump shows its progress.
  run.titleRow = static_cast<uint8_t>(console.CursorRow() - 2);
  if (Outcome settled = SettleMidiParameter(run); !settled.ok()) return settled;
  if (Outcome checked = CheckEveryFile(run); !checked.ok()) return checked;
  if (Outcome opened = OpenTransport(run); !opened.ok()) return opened;
  for (size_t i = 0; i < run.sourceNames.size(); ++i) {
    if (Outcome sent = SendFile(run, i); !sent.ok()) return sent;
  }
  return CloseAll(run);
}

}  // namespace kwm
