#include "converter/completion.hpp"

#include <cerrno>
#include <cstring>

#include "cli/fatal_error.hpp"
#include "cli/run_report.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
#include "samplelib/formats.hpp"

namespace kwm {
namespace {

void EndAborted(ConverterRun& run) {
  run.source.Close();
  if (!run.destinationName.empty()) {
    run.destination.Close();
    if (!platform::EraseFile(run.destinationName)) {
      platform::RuntimeError(std::strerror(errno), run.destinationName);
    }
  }
  auto& console = platform::TheConsole();
  console.Write("Aborted.");
  console.EndLine();
}

void FailWrite(const ConverterRun& run) {
  FatalError(ErrorMessage(kCantWrite, run.destinationName));
}

}  // namespace

void CompleteCopy(ConverterRun& run) {
  if (run.aborted) {
    EndAborted(run);
    return;
  }
  ErrorCode code = kOk;
  if (run.destinationTag == kTagSds) {
    code = FlushSdsPacketWriter(run.packetWriter, run.destination);
  } else if (run.destinationTag == kTagSmp) {
    code = WriteSmpTrailer(run.destination, run.destinationHeader, run.extras);
  }
  if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));

  // Bytes still in the file's buffer are written only now; a disk that takes no more is
  // a failed write, never a finished conversion.
  if (!run.destination.Flush() || run.destination.WriteFailed()) FailWrite(run);
  SummaryNumbers numbers;
  numbers.converted = run.converted;
  numbers.written = run.written;
  numbers.showPackets = run.destinationTag == kTagSds;
  numbers.packets = run.packetWriter.packetsWritten;
  numbers.bytes = run.destination.Size();
  run.source.Close();
  if (!run.destination.Close()) FailWrite(run);
  WriteSummary(numbers);

  // The edited copy replaces the source in one step; should that fail, the source is as
  // it was and the copy stays in the temporary file.
  if (run.throughTemporary && !platform::RenameFile(run.destinationName, run.sourceName)) {
    FatalError("Error renaming temporary file.");
  }
}

}  // namespace kwm
