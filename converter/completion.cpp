#include "converter/completion.hpp"


#include "cli/fatal_error.hpp"
#include "cli/run_report.hpp"
#include "converter/destination_file.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
#include "samplelib/format_table.hpp"

namespace kwm {
namespace {

// The unfinished copy goes with the exit step; an existing destination stays as it was.
[[noreturn]] void EndAborted(ConverterRun& run) {
  run.source.Close();
  run.destination.Close();
  auto& console = platform::TheConsole();
  console.Write("Aborted.");
  console.EndLine();
  platform::ExitProgram(platform::kExitByUser);
}

void FailWrite(const ConverterRun& run) {
  FatalError(ErrorMessage(kCantWrite, run.destinationName));
}

}  // namespace

void CompleteCopy(ConverterRun& run) {
  if (run.aborted) EndAborted(run);
  ErrorCode code = kOk;
  const FormatDescriptor* format = FindFormat(run.destinationTag);
  if (format->packets) {
    code = FlushSdsPacketWriter(run.packetWriter, run.destination);
  } else if (format->writeTrailer != nullptr) {
    code = format->writeTrailer(run.destination, run.destinationHeader, run.extras);
  }
  if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));

  // Bytes still in the file's buffer are written only now; a disk that takes no more is
  // a failed write, never a finished conversion.
  if (!run.destination.Flush() || run.destination.WriteFailed()) FailWrite(run);
  SummaryNumbers numbers;
  numbers.converted = run.converted;
  numbers.written = run.written;
  numbers.showPackets = format->packets;
  numbers.packets = run.packetWriter.packetsWritten;
  numbers.bytes = run.destination.Size();
  run.source.Close();
  if (!run.destination.Close()) FailWrite(run);
  if (!run.throughTemporary) {
    NameFinishedDestination(run.pending.get(), run.destinationName, run.overwrite);
  }
  WriteSummary(numbers);

  // The edited copy replaces the source in one step; should that fail, the source is as
  // it was and the copy stays in the temporary file.
  if (run.throughTemporary && !FinishPendingFile(*run.pending, true)) {
    run.pending->finished = true;
    FatalError("Error renaming temporary file.");
  }
}

}  // namespace kwm
