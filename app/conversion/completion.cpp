#include "app/conversion/completion.hpp"

#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "app/destination_file.hpp"
#include "app/sample_processing.hpp"

namespace kwm {
namespace {

// The unfinished copy goes with the exit step; an existing destination stays as it was.
[[noreturn]] void EndAborted(ConverterRun& run) {
  run.source.Close();
  run.destination.Close();
  EndAbortedByUser();
}

void FailWrite(const ConverterRun& run) {
  FatalError(ErrorMessage(kCantWrite, run.destinationName));
}

}  // namespace

void CompleteCopy(ConverterRun& run, FileSink& sink) {
  if (run.aborted) EndAborted(run);
  const ErrorCode code = sink.Finish();
  EndOnFileFailure(run.destination);
  if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
  SummaryNumbers numbers;
  numbers.converted = run.converted;
  numbers.written = run.written;
  numbers.showPackets = sink.WritesPackets();
  numbers.packets = sink.PacketsWritten();
  numbers.bytes = run.destination.Size();
  EndOnFileFailure(run.destination);
  run.source.Close();
  if (!run.destination.Close()) FailWrite(run);
  if (!run.throughTemporary) {
    NameFinishedDestination(run.pending.get(), run.destinationName, run.overwrite);
  }
  WriteSummary(numbers);
  if (ProcessingGiven(run.options)) ReportProcessing(run.processing, run.sourceHeader.rate);

  // The edited copy replaces the source in one step; should that fail, the source is as
  // it was and the copy stays in the temporary file.
  if (run.throughTemporary && FinishPendingFile(*run.pending, true) != platform::Renamed::kDone) {
    run.pending->finished = true;
    FatalError("Error renaming temporary file.");
  }
}

}  // namespace kwm
