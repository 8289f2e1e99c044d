/*
 * Finishes a converter run: finishes the sink, closes both files, gives the destination its name
 * and writes the summary and reports. Each step returns an Outcome at its first failure, so a
 * later step runs only after every earlier one has succeeded. The destination's size is read while
 * the file is still open. A copy made through a temporary file replaces the source only after all
 * reports are written.
 */
#include "converter/completion.hpp"

#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "app/destination_file.hpp"
#include "app/loop_notice.hpp"
#include "app/sample_processing.hpp"
#include "converter/loop_point_seam.hpp"

namespace kwm {

Outcome CompleteCopy(ConverterRun& run, FileSink& sink) {
  // An aborted run closes both files without finishing the sink or naming the destination.
  if (run.aborted) {
    run.source.Close();
    run.destination.Close();
    return AbortedStop();
  }
  const ErrorCode code = sink.Finish();
  // A failure recorded on the destination file takes precedence over the sink's own code.
  if (Outcome file = FileOutcome(run.destination); !file.ok()) return file;
  if (code != kOk) return ErrorStop(ErrorMessage(code, run.destinationName));
  SummaryNumbers numbers;
  numbers.converted = run.converted;
  numbers.written = run.written;
  numbers.showPackets = sink.WritesPackets();
  numbers.packets = sink.PacketsWritten();
  numbers.bytes = run.destination.Size();
  // Checked again after the size was read from the file.
  if (Outcome file = FileOutcome(run.destination); !file.ok()) return file;
  run.source.Close();
  if (!run.destination.Close()) return ErrorStop(ErrorMessage(kCantWrite, run.destinationName));
  // A direct destination is named now, before anything is reported; a temporary copy is renamed
  // only at the end.
  if (!run.throughTemporary) {
    Outcome named = NameFinishedDestination(run.pending.get(), run.destinationName, run.overwrite);
    if (!named.ok()) return named;
  }
  WriteSummary(run.host.console, numbers);
  if (run.options.loops.EditsGiven()) {
    ReportHeldCopy(run.host.console, run.processing, run.sourceHeader.rate, run.destinationHeader,
                   run.loopPlan);
  } else if (ProcessingGiven(run.options)) {
    ReportProcessing(run.host.console, run.processing, run.sourceHeader.rate);
  }
  ReportLoopWithoutType(run.host.console, run.options, run.destinationHeader);
  if (Outcome seam = ReportLoopPointSeam(run.host.console, run.options, run.destinationName,
                                         run.destinationTag, run.block);
      !seam.ok()) {
    return seam;
  }

  // The edited copy replaces the source in one step; should that fail, the source is as
  // it was and the copy stays in the temporary file.
  if (run.throughTemporary && FinishPendingFile(*run.pending, true) != platform::Renamed::kDone) {
    run.pending->finished = true;
    return ErrorStop("Error renaming temporary file.");
  }
  return {};
}

}  // namespace kwm
