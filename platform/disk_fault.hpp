#pragma once
// A disk that runs out of room part-way, for tests that prove a failed write loses nothing.
#include <cstdint>

namespace kwm::platform {

// The write that reaches byte failAt (counted over every write through the files given
// this fault, from the moment failAt is set) is cut there and fails as on a full disk. The
// fault strikes once, as for an overwrite that needs no new room; the File it struck writes
// nothing more. With renameFails every rename given the fault fails for want of room as
// well. The files a program writes get it from the host it runs on (none on a real one).
struct DiskFault {
  int64_t failAt = -1;  // -1: no write fails (or the fault has struck)
  bool renameFails = false;
  int64_t written = 0;  // bytes the disk has taken
};

}  // namespace kwm::platform
