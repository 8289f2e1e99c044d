/*
 * Copies the fuzz input into an anonymous memory file and returns it as a File at byte 0, so
 * readers that take a File can read the bytes.
 */
#include "fuzz/memory_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kwm::fuzz {

platform::File MemoryFile(const uint8_t* data, size_t size) {
  int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  size_t done = 0;
  // A write may take fewer bytes than asked, so the loop continues from where the last write
  // stopped.
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) {
      std::perror("write to memory file");
      std::abort();
    }
    done += static_cast<size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) std::abort();
  return platform::File(fd, "FUZZ.INPUT");
}

}  // namespace kwm::fuzz
