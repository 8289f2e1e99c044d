#include "sender/driver.hpp"

#include <string>

#include "app/loop_notice.hpp"
#include "app/run_report.hpp"
#include "app/sample_processing.hpp"
#include "midi/sds_transport.hpp"
#include "platform/process.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"
#include "app/midi_banner.hpp"
#include "sender/command_line.hpp"
#include "sender/help_page.hpp"
#include "sender/copy_loop.hpp"
#include "sender/sample_bytes.hpp"
#include "sender/source_name.hpp"
#include "sender/transfer_report.hpp"
#include "sender/dump_name.hpp"
#include "sender/dump_preparation.hpp"
#include "sender/transport_guard.hpp"

namespace kwm {
namespace {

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

Outcome SettleMidiParameter(SenderRun& run) {
  Result<DumpNumbers> settled = SettleDumpNumbers(run.options, run.sourceNames);
  if (!settled.ok()) return settled.stop();
  run.midiChannel = settled->channel;
  run.sampleNumbers = std::move(settled->numbers);
  return {};
}

DumpHeaderKind HeaderKind(const SenderRun& run) {
  return run.options.extendedHeader ? DumpHeaderKind::kExtended : DumpHeaderKind::kStandard;
}

// Makes file i of the run the current one: its name, kind and sample number.
void SelectFile(SenderRun& run, size_t i) {
  run.fileIndex = i;
  run.dump.name = run.sourceNames[i];
  run.midiNumber = run.sampleNumbers[i];
  run.options.values.number = run.midiNumber;
  run.dump.tag = TagOfName(run.dump.name);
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
  run.transportGuard.emplace(*run.transport, run.dump.file, run.host.console);
  return {};
}

// A gain that would clip refuses the file before anything is sent.
Outcome PlanFileProcessing(SenderRun& run) {
  if (!ProcessingGiven(run.options)) return {};
  if (run.fileIndex < run.plannedProcessing.size()) {
    run.processing = run.plannedProcessing[run.fileIndex];
    return {};
  }
  const CopySource from{run.dump.file, run.dump.header, run.dump.blockSize, run.dump.name};
  Result<dsp::ProcessingSettings> planned = PlanProcessing(
      run.options, from, NarrowedBits(run.options, run.dump.header, run.destinationHeader),
      run.block);
  if (!planned.ok()) return planned.stop();
  run.processing = *planned;
  run.plannedProcessing.push_back(run.processing);
  return {};
}

// Opens the current file, reads its header and settles what its dump header will say;
// stops the run when the file cannot be sent.
Outcome OpenAndCheck(SenderRun& run) {
  if (Outcome opened = OpenDumpSource(run.dump.name, run.dump); !opened.ok()) return opened;
  Result<SampleHeader> header = DumpHeaderOf(run.options, run.dump, run.midiNumber, HeaderKind(run));
  if (!header.ok()) return header.stop();
  run.destinationHeader = *header;
  return PlanFileProcessing(run);
}

// Every file is opened and its header checked before anything is sent, so that a bad
// file refuses the whole run.
Outcome CheckEveryFile(SenderRun& run) {
  for (size_t i = 0; i < run.sourceNames.size(); ++i) {
    SelectFile(run, i);
    if (Outcome named = CheckSourceName(run.dump.name, run.dump.tag); !named.ok()) return named;
  }
  for (size_t i = 0; i < run.sourceNames.size(); ++i) {
    SelectFile(run, i);
    if (Outcome checked = OpenAndCheck(run); !checked.ok()) return checked;
    run.dump.file.Close();
  }
  return {};
}

// Several files: a line before each dump says which one goes out as which sample.
void AnnounceFile(const SenderRun& run) {
  if (run.sourceNames.size() < 2) return;
  platform::Console& console = run.host.console;
  console.Write("Sample " + std::to_string(run.midiNumber) + ": " + run.dump.name.str());
  console.EndLine();
}

// The sampler gets the name right after the dump's last packet, and a moment to answer it
// (passed over).
Outcome SendName(SenderRun& run) {
  if (run.options.noName) return {};
  const std::string name =
      DumpName(run.destinationHeader, run.dump.name.view(), run.options.numberFromName);
  if (name.empty()) return {};  // nothing to name it by
  const ErrorCode code = run.transport->SendSdsName(name);
  if (code != kOk) return TransportStop(code, run.dump.name.view());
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
  if (ProcessingGiven(run.options)) {
    ReportProcessing(console, run.processing, run.dump.header.rate);
  }
  ReportLoopWithoutType(console, run.options, run.destinationHeader);
  console.Write(TransferReportLine(run.transport->sds.sender.Figures()));
  console.EndLine();
  return {};
}

// One file's dump: header, data, summary and transfer report.
Outcome SendFile(SenderRun& run, size_t i) {
  SelectFile(run, i);
  if (Outcome checked = OpenAndCheck(run); !checked.ok()) return checked;
  AnnounceFile(run);
  if (Outcome broken = StopOnBreak(); !broken.ok()) return broken;
  run.transport->sds.transportNumber = run.midiNumber;
  run.transport->sds.headerKind = HeaderKind(run);
  MidiSink sink(*run.transport, run.packetWriter, run.stepDelay);
  if (Outcome begun = CheckDumpResult(run, sink.Begin(run.destinationHeader)); !begun.ok()) {
    return begun;
  }

  // The bar counts samples read, which /RATE makes differ from those sent.
  StartMidiProgressBar(run.bar, run.dump.header.length, run.titleRow);
  if (Outcome sent = SendSampleData(run, sink); !sent.ok()) return sent;
  FinishProgressBar(run.bar);
  if (run.aborted) return AbortDump(run);
  if (Outcome finished = FinishDump(run, sink); !finished.ok()) return finished;
  run.dump.file.Close();
  return {};
}

// The normal end does the guard's work itself.
Outcome CloseAll(SenderRun& run) {
  if (Outcome broken = StopOnBreak(); !broken.ok()) return broken;
  run.transportGuard->Release();
  run.dump.file.Close();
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
