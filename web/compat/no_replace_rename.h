// Emscripten's C library has no renameat2. The page runs single-threaded on a file
// system in memory, so a look before the rename is as good as the no-replace flag there.
// Forced into platform/files.cpp by web/CMakeLists.txt.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
static inline int renameat2(int fromDir, const char* from, int toDir, const char* to,
                            unsigned flags) {
  if (fromDir != AT_FDCWD || toDir != AT_FDCWD) {
    errno = ENOSYS;
    return -1;
  }
  if ((flags & RENAME_NOREPLACE) != 0 && access(to, F_OK) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from, to);
}
#endif
