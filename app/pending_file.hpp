#pragma once
// A file the run writes under a temporary name and that takes its real name only when
// the run has finished it. The run owns it: should the run end any other way, the object
// disposes of the unfinished copy as it goes, so an existing file is never lost and a
// failed run leaves no junk.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.hpp"

namespace kwm {

class PendingFile {
 public:
  PendingFile(std::string temporary, std::string real, bool existed,
              platform::DiskFault* fault);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Disposes of the copy unless it was finished. The file written into it must be closed
  // by then.
  ~PendingFile();

  // The copy goes now (a truncated recording is kept, see readingSource) unless it was
  // finished; later calls do nothing.
  void Dispose();

  std::string temporaryName;
  std::string finalName;
  bool finalExisted = false;  // the real name was taken before the run started
  bool finished = false;      // renamed, or deliberately left under its temporary name
  // A source read may fail after samples were written: what was converted is kept for a
  // destination that did not exist before (a truncated recording can still be salvaged).
  bool readingSource = false;
  int32_t samplesWritten = 0;
  platform::DiskFault* diskFault = nullptr;  // the host's, for the renames
};

// The pending copy of finalName, written under temporaryName on the disk of the host's
// fault (see platform::DiskFault), which its renames go to as well.
std::shared_ptr<PendingFile> StartPendingFile(std::string temporaryName, std::string finalName,
                                              bool finalExisted, platform::DiskFault* fault);

// Gives the closed, complete copy its real name (replacing an existing file only when
// replace is set). When the rename failed, the copy is still pending (set finished to
// keep it under its temporary name).
platform::Renamed FinishPendingFile(PendingFile& pending, bool replace);

}  // namespace kwm
