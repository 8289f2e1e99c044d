#pragma once
// A file the run writes under a temporary name and that takes its real name only when
// the run has finished it. Should the run end any other way, the exit step removes the
// unfinished copy, so an existing file is never lost and a failed run leaves no junk.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.hpp"

namespace kwm {

struct PendingFile {
  std::string temporaryName;
  std::string finalName;
  bool finalExisted = false;  // the real name was taken before the run started
  bool finished = false;      // renamed, or deliberately left under its temporary name
  // A source read may fail after samples were written: what was converted is kept for a
  // destination that did not exist before (a truncated recording can still be salvaged).
  bool readingSource = false;
  int32_t samplesWritten = 0;
};

// Registers the exit step that disposes of the file unless it was finished.
std::shared_ptr<PendingFile> WatchPendingFile(std::string temporaryName, std::string finalName,
                                              bool finalExisted);

// Gives the closed, complete copy its real name (replacing an existing file only when
// replace is set). When the rename failed, the copy is still pending (set finished to
// keep it under its temporary name).
platform::Renamed FinishPendingFile(PendingFile& pending, bool replace);

}  // namespace kwm
