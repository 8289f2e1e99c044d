#include "app/conversion/driver.hpp"

#include "app/command_line.hpp"
#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "app/option_check.hpp"
#include "app/source_steps.hpp"
#include "app/conversion/banner.hpp"
#include "app/conversion/completion.hpp"
#include "app/conversion/copy_loop.hpp"
#include "app/date_text.hpp"
#include "app/conversion/destination_header.hpp"
#include "app/destination_file.hpp"
#include "app/file_names.hpp"
#include "app/conversion/header_display.hpp"
#include "app/header_edits.hpp"
#include "app/conversion/help_screens.hpp"
#include "app/conversion/in_place_edit.hpp"
#include "app/pending_file.hpp"
#include "app/sample_processing.hpp"
#include "app/conversion/run_state.hpp"
#include "app/temporary_file.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

// Samples per step between KWM, WAV and SMP files.
constexpr uint16_t kRawBlockSize = 5000;

void StartUp() {
  platform::TheConsole().SetAttribute(platform::kAttrNormal);
}

void TakeCommandLine(const ArgumentList& arguments, ConverterRun& run) {
  EndOnStop(TakeConventionalFlags(arguments, "kwm 1.03"), ShowHelp, arguments.Program());
  CommandLine line = ValueOrEnd(ParseCommandLine(arguments), ShowHelp, arguments.Program());
  if (line.command.view() != "-C" && line.command.view() != "-D" && line.command.view() != "-E") {
    FatalError("Unknown command.");
  }
  run.command = line.command;
  run.sourceName = line.sourceName;
  run.destinationName = line.destinationName;
  run.options = line.options;
}

void SettleNamesAndTags(ConverterRun& run, std::string_view program) {
  run.overwrite = TakeOverwriteMark(run.destinationName);
  run.sourceTag = TagOfName(run.sourceName);
  run.destinationTag =
      run.destinationName.view() == "MIDI" ? kTagMidi : TagOfName(run.destinationName);
  // Checked before a missing extension is looked up: display and edit of a name without
  // extension are checked against the empty tag.
  EndOnStop(CheckOptionsForTag(
      run.options, run.command.view() == "-C" ? run.destinationTag : run.sourceTag, program));

  if (run.sourceTag.empty()) {
    const ExtensionSearch search = FindSourceExtension(run.sourceName);
    if (search.matches > 1) {
      FatalError("Must include file extension (" + run.sourceName.str() + ".\?\?\?).");
    }
    if (search.matches == 0 || search.extension.empty()) {
      FatalError("Unable to find file (" + run.sourceName.str() + ").");
    }
    run.sourceName.Append("." + search.extension);
    run.sourceTag = TagOfName(run.sourceName);
  }
  if (!IsReadableTag(run.sourceTag)) {
    FatalError("Unknown fileformat (" + run.sourceName.str() + ").");
  }
  if (!run.destinationName.empty()) {
    if (run.destinationTag.empty()) {
      run.destinationTag = kTagKwm;
      run.destinationName.Append(".KWM");
    }
    if (!IsWritableTag(run.destinationTag)) {
      FatalError("Unknown fileformat (" + run.destinationName.str() + ").");
    }
  }
}

// An edit that rewrites the whole file copies it into a temporary file, which replaces
// the source at the end.
void StartEditCopy(ConverterRun& run) {
  run.destination = CreateTemporaryFile(run.sourceName, run.destinationName);
  run.throughTemporary = true;
  run.pending = WatchPendingFile(run.destinationName.str(), run.sourceName.str(), true);
}

void OpenFiles(ConverterRun& run) {
  run.source = platform::OpenForReading(run.sourceName);
  if (!run.source.IsOpen()) FatalError("Unable to open file " + run.sourceName.str() + ".");

  const Text& destination = run.destinationName;
  if (!destination.empty() && run.destinationTag != kTagMidi) {
    // Another spelling of the source (or a link to it) would be truncated before it is read.
    if (destination == run.sourceName || platform::SameFile(destination, run.sourceName)) {
      FatalError("Sourcefile and destfile can't be the same.");
    }
    if (!run.overwrite && platform::FileExists(destination)) {
      FatalError("Destination file exist. Use '!' to overwrite.");
    }
    run.destination = OpenDestinationFile(destination, run.pending);
  }

  if (run.command.view() == "-E") {
    if (run.options.rewriteEdit) {
      StartEditCopy(run);
    } else {
      run.destinationName = run.sourceName;
      run.destination = platform::OpenForReadingAndWriting(run.sourceName);
      if (!run.destination.IsOpen()) {
        FatalError("Unable to edit file (" + run.destinationName.str() + ").");
      }
      run.inPlace = true;
    }
    run.destinationTag = run.sourceTag;
  }
}

void PrepareDestinationHeader(ConverterRun& run) {
  // Loop points given as options count samples of the result, so they come after /RATE.
  run.destinationHeader = RatedHeader(run.options, run.sourceHeader, run.sourceName);
  if (run.options.headerEdit || run.options.rewriteEdit) {
    ApplyOptionEdits(run.options, run.destinationHeader);
  }
  ApplyWidthRules(run.destinationTag, run.destinationHeader);
  // The header rewritten over the old one describes the data left as they are.
  if (run.inPlace) run.destinationHeader.version = run.sourceHeader.version;
}

// An in-place edit whose header would not fit the room of the old one is done through a
// temporary file instead, so that the sample data are never overwritten.
void MoveEditToTemporaryFile(ConverterRun& run) {
  run.destination.Close();
  StartEditCopy(run);
  run.inPlace = false;
}

}  // namespace

void RunConverter(const ArgumentList& arguments) {
  StartUp();
  ConverterRun run;
  TakeCommandLine(arguments, run);
  WriteBanner();
  SettleNamesAndTags(run, arguments.Program());
  OpenFiles(run);
  // A sample from a file without a note gets one that says where it came from.
  run.blockSize = ReadSourceHeader(run.sourceTag, run.source, run.sourceHeader, run.extras,
                                   kRawBlockSize, run.sourceName,
                                   ConvertedNote(platform::TheClock().Today()));

  if (run.command.view() == "-D") {
    ShowHeader(run.sourceHeader, run.extras, run.sourceName, run.sourceTag, run.source,
               run.options);
    EndOnFileFailure(run.source);
    run.source.Close();
    return;
  }
  SettleSource(run.options, run.sourceTag, run.sourceHeader, run.sourceName);
  PrepareDestinationHeader(run);
  // Choosing one channel of several (or their mix) changes the data, which only a
  // rewrite can do.
  const bool dataChange = run.sourceHeader.stored.channels > 1;
  if (run.inPlace && (dataChange || (run.options.headerEdit && !InPlaceHeaderFits(run)))) {
    MoveEditToTemporaryFile(run);
  }
  if (run.inPlace) {
    EditInPlace(run);
    return;
  }
  FileSink sink(run.destination, DestinationFormat(run), run.extras);
  CopySampleData(run, sink);
  CompleteCopy(run, sink);
}

}  // namespace kwm
