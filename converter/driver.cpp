#include "converter/driver.hpp"

#include "app/command_line.hpp"
#include "app/file_failure.hpp"
#include "app/option_check.hpp"
#include "app/source_steps.hpp"
#include "converter/banner.hpp"
#include "converter/completion.hpp"
#include "converter/copy_loop.hpp"
#include "app/date_text.hpp"
#include "converter/destination_header.hpp"
#include "app/destination_file.hpp"
#include "app/file_names.hpp"
#include "converter/header_display.hpp"
#include "app/header_edits.hpp"
#include "converter/help_screens.hpp"
#include "converter/in_place_edit.hpp"
#include "converter/seam_display.hpp"
#include "app/pending_file.hpp"
#include "app/sample_processing.hpp"
#include "converter/run_state.hpp"
#include "app/temporary_file.hpp"
#include "platform/files.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

// Samples per step between KWM, WAV and SMP files.
constexpr uint16_t kRawBlockSize = 5000;

Outcome TakeCommandLine(const ArgumentList& arguments, ConverterRun& run) {
  if (Outcome flags = TakeConventionalFlags(arguments, "kwm 1.03"); !flags.ok()) return flags;
  Result<CommandLine> parsed = ParseCommandLine(arguments);
  if (!parsed.ok()) return parsed.stop();
  const CommandLine& line = *parsed;
  if (line.command.view() != "-C" && line.command.view() != "-D" && line.command.view() != "-E") {
    return ErrorStop("Unknown command.");
  }
  run.command = line.command;
  run.sourceName = line.sourceName;
  run.destinationName = line.destinationName;
  run.options = line.options;
  return {};
}

Outcome SettleNamesAndTags(ConverterRun& run, std::string_view program) {
  run.overwrite = TakeOverwriteMark(run.destinationName);
  run.sourceTag = TagOfName(run.sourceName);
  run.destinationTag =
      run.destinationName.view() == "MIDI" ? kTagMidi : TagOfName(run.destinationName);
  // Checked before a missing extension is looked up: display and edit of a name without
  // extension are checked against the empty tag.
  if (Outcome fits = CheckOptionsForTag(
          run.options, run.command.view() == "-C" ? run.destinationTag : run.sourceTag, program);
      !fits.ok()) {
    return fits;
  }

  if (run.sourceTag.empty()) {
    const ExtensionSearch search = FindSourceExtension(run.host.console, run.sourceName);
    if (search.matches > 1) {
      return ErrorStop("Must include file extension (" + run.sourceName.str() + ".\?\?\?).");
    }
    if (search.matches == 0 || search.extension.empty()) {
      return ErrorStop("Unable to find file (" + run.sourceName.str() + ").");
    }
    run.sourceName.Append("." + search.extension);
    run.sourceTag = TagOfName(run.sourceName);
  }
  if (!IsReadableTag(run.sourceTag)) {
    return ErrorStop("Unknown fileformat (" + run.sourceName.str() + ").");
  }
  if (!run.destinationName.empty()) {
    if (run.destinationTag.empty()) {
      run.destinationTag = kTagKwm;
      run.destinationName.Append(".KWM");
    }
    if (!IsWritableTag(run.destinationTag)) {
      return ErrorStop("Unknown fileformat (" + run.destinationName.str() + ").");
    }
  }
  return {};
}

// An edit that rewrites the whole file copies it into a temporary file, which replaces
// the source at the end.
Outcome StartEditCopy(ConverterRun& run) {
  Result<platform::File> temporary =
      CreateTemporaryFile(run.sourceName, run.destinationName, run.host.diskFault);
  if (!temporary.ok()) return temporary.stop();
  run.destination = std::move(*temporary);
  run.throughTemporary = true;
  run.pending = StartPendingFile(run.destinationName.str(), run.sourceName.str(), true,
                                 run.host.diskFault);
  return {};
}

Outcome OpenFiles(ConverterRun& run) {
  run.source = platform::OpenForReading(run.sourceName);
  if (!run.source.IsOpen()) return ErrorStop("Unable to open file " + run.sourceName.str() + ".");

  const Text& destination = run.destinationName;
  if (!destination.empty() && run.destinationTag != kTagMidi) {
    // Another spelling of the source (or a link to it) would be truncated before it is read.
    if (destination == run.sourceName || platform::SameFile(destination, run.sourceName)) {
      return ErrorStop("Sourcefile and destfile can't be the same.");
    }
    if (!run.overwrite && platform::FileExists(destination)) {
      return ErrorStop("Destination file exist. Use '!' to overwrite.");
    }
    Result<platform::File> opened =
        OpenDestinationFile(destination, run.pending, run.host.diskFault);
    if (!opened.ok()) return opened.stop();
    run.destination = std::move(*opened);
  }

  if (run.command.view() == "-E") {
    if (run.options.rewriteEdit) {
      if (Outcome started = StartEditCopy(run); !started.ok()) return started;
    } else {
      run.destinationName = run.sourceName;
      run.destination = platform::OpenForReadingAndWriting(run.sourceName, run.host.diskFault);
      if (!run.destination.IsOpen()) {
        return ErrorStop("Unable to edit file (" + run.destinationName.str() + ").");
      }
      run.inPlace = true;
    }
    run.destinationTag = run.sourceTag;
  }
  return {};
}

Outcome PrepareDestinationHeader(ConverterRun& run) {
  // Loop points given as options count samples of the result, so they come after /RATE.
  Result<SampleHeader> rated = RatedHeader(run.options, run.sourceHeader, run.sourceName);
  if (!rated.ok()) return rated.stop();
  run.destinationHeader = *rated;
  if (run.options.headerEdit || run.options.rewriteEdit) {
    ApplyOptionEdits(run.options, run.destinationHeader);
  }
  ApplyWidthRules(run.destinationTag, run.destinationHeader);
  // The header rewritten over the old one describes the data left as they are.
  if (run.inPlace) run.destinationHeader.version = run.sourceHeader.version;
  return {};
}

// An in-place edit whose header would not fit the room of the old one is done through a
// temporary file instead, so that the sample data are never overwritten.
Outcome MoveEditToTemporaryFile(ConverterRun& run) {
  run.destination.Close();
  run.inPlace = false;
  return StartEditCopy(run);
}

Outcome ShowSourceHeader(ConverterRun& run) {
  if (Outcome shown = ShowHeader(run.host.console, run.sourceHeader, run.extras, run.sourceName,
                                 run.sourceTag, run.source, run.options);
      !shown.ok()) {
    return shown;
  }
  if (run.options.loops.showSeam) {
    if (Outcome seam = ShowSeam(run.host.console, run.source, run.sourceHeader, run.blockSize,
                                run.sourceName, run.block);
        !seam.ok()) {
      return seam;
    }
  }
  if (Outcome read = FileOutcome(run.source); !read.ok()) return read;
  run.source.Close();
  return {};
}

Outcome Copy(ConverterRun& run) {
  const Result<const FormatDescriptor*> format = DestinationFormat(run);
  if (!format.ok()) return format.stop();
  FileSink sink(run.destination, **format, run.extras);
  if (Outcome copied = CopySampleData(run, sink); !copied.ok()) return copied;
  return CompleteCopy(run, sink);
}

Outcome Convert(const ArgumentList& arguments, ConverterRun& run) {
  if (Outcome taken = TakeCommandLine(arguments, run); !taken.ok()) return taken;
  WriteBanner(run.host.console);
  if (Outcome settled = SettleNamesAndTags(run, arguments.Program()); !settled.ok()) return settled;
  if (Outcome opened = OpenFiles(run); !opened.ok()) return opened;
  // A sample from a file without a note gets one that says where it came from.
  const Result<uint16_t> blockSize =
      ReadSourceHeader(run.sourceTag, run.source, run.sourceHeader, run.extras, kRawBlockSize,
                       run.sourceName, ConvertedNote(run.host.clock.Today()));
  if (!blockSize.ok()) return blockSize.stop();
  run.blockSize = *blockSize;

  if (run.command.view() == "-D") return ShowSourceHeader(run);
  if (Outcome settled = SettleSource(run.options, run.sourceTag, run.sourceHeader, run.sourceName);
      !settled.ok()) {
    return settled;
  }
  if (Outcome prepared = PrepareDestinationHeader(run); !prepared.ok()) return prepared;
  // Choosing one channel of several (or their mix) changes the data, which only a
  // rewrite can do.
  const bool dataChange = run.sourceHeader.stored.channels > 1;
  if (run.inPlace && (dataChange || (run.options.headerEdit && !InPlaceHeaderFits(run)))) {
    if (Outcome moved = MoveEditToTemporaryFile(run); !moved.ok()) return moved;
  }
  if (run.inPlace) return EditInPlace(run);
  return Copy(run);
}

}  // namespace

Outcome RunConverter(const ArgumentList& arguments, const platform::Host& host) {
  host.console.SetAttribute(platform::kAttrNormal);
  ConverterRun run(host);
  Outcome outcome = Convert(arguments, run);
  // The end of the run, whichever way it came: the files are closed, then an unfinished
  // copy goes (or keeps what a failed read left of a new destination).
  run.source.Close();
  run.destination.Close();
  run.pending.reset();
  return outcome;
}

}  // namespace kwm
