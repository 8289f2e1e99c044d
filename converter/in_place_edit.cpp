#include "converter/in_place_edit.hpp"

#include <vector>

#include "app/file_failure.hpp"
#include "converter/destination_header.hpp"
#include "app/header_edits.hpp"
#include "app/loop_notice.hpp"
#include "platform/files.hpp"
#include "formats/format_table.hpp"
#include "converter/loop_point_seam.hpp"

namespace kwm {
namespace {

// Bytes of the file that the edit is about to overwrite, read before it does.
struct OverwrittenBytes {
  int64_t at = 0;
  std::vector<unsigned char> bytes;
};

OverwrittenBytes ReadOldBytes(platform::File& source, int64_t from, int64_t to) {
  OverwrittenBytes old;
  old.at = from;
  if (to <= from || !source.Seek(from)) return old;
  old.bytes.resize(static_cast<size_t>(to - from));
  old.bytes.resize(source.Read(old.bytes.data(), old.bytes.size()));
  return old;
}

// Where the sample data end and the trailer begins.
int64_t DataEnd(const ConverterRun& run, int64_t headerEnd) {
  const DataLayout& stored = run.sourceHeader.stored;
  return headerEnd + int64_t{run.sourceHeader.length} * stored.bytes * stored.channels;
}

// A write that failed part-way left some new bytes and some old ones: the old ones go
// back. They take no new room, lying where they were; should even that fail, nothing is
// left to try.
void PutBack(const Text& name, const OverwrittenBytes (&parts)[2], platform::DiskFault* fault) {
  platform::File file = platform::OpenForReadingAndWriting(name, fault);
  if (!file.IsOpen()) return;
  for (const OverwrittenBytes& old : parts) {
    if (!old.bytes.empty() && file.Seek(old.at)) file.Write(old.bytes.data(), old.bytes.size());
  }
  file.Close();
}

}  // namespace

bool InPlaceHeaderFits(const ConverterRun& run) {
  const FormatDescriptor* format = FindFormat(run.sourceTag);
  // A header of chunks is rewritten with its data through a temporary file.
  if (!format->fixedHeader) return false;
  if (format->headerSize == nullptr) return true;
  return format->headerSize(run.destinationHeader) == run.source.Position();
}

Outcome EditInPlace(ConverterRun& run) {
  const Options& options = run.options;
  // Writing an unchanged header could only do harm: a WAV file's own header may hold more
  // chunks than the canonical one that would replace it.
  if (options.headerEdit) {
    const Result<const FormatDescriptor*> destinationFormat = DestinationFormat(run);
    if (!destinationFormat.ok()) return destinationFormat.stop();
    const FormatDescriptor& format = **destinationFormat;
    const bool loopEdit = options.loopStartGiven || options.loopEndGiven || options.loopTypeGiven;
    const bool loopInTrailer = format.writeLoopInPlace != nullptr && loopEdit;
    // The source has been read up to the end of its header, the room the new one takes.
    const int64_t headerEnd = run.source.Position();
    const OverwrittenBytes old[2] = {
        ReadOldBytes(run.source, 0, headerEnd),
        loopInTrailer ? ReadOldBytes(run.source, DataEnd(run, headerEnd), run.source.Size())
                      : OverwrittenBytes{}};
    if (Outcome read = FileOutcome(run.source); !read.ok()) return read;

    ErrorCode code = format.writeHeader(run.destination, run.destinationHeader, run.extras);
    if (code == kOk && loopInTrailer) {
      code = format.writeLoopInPlace(run.destination, run.destinationHeader);
    }
    if (Outcome written = FileOutcome(run.destination); !written.ok()) return written;
    if (code == kOk && !run.destination.Close()) code = kCantWrite;
    if (code != kOk) {
      run.destination.Close();
      PutBack(run.destinationName, old, run.host.diskFault);
      return ErrorStop(ErrorMessage(code, run.destinationName));
    }
  }
  run.source.Close();
  if (!run.destination.Close()) return ErrorStop(ErrorMessage(kCantWrite, run.destinationName));
  ReportLoopWithoutType(run.host.console, options, run.destinationHeader);
  return ReportLoopPointSeam(run.host.console, options, run.destinationName, run.sourceTag,
                             run.block);
}

}  // namespace kwm
