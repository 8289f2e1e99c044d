#pragma once
// A pseudo-terminal opened for a test or a benchmark: the master side, the terminal side
// held open (so that the master never sees a hang-up while a program has it closed) and
// the terminal's path. Header-only, so that the benchmarks' link library can use it.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace kwm::test {

struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  std::string path;
};

// Both descriptors close on exec. On failure both are -1 (nothing stays open); the caller
// reports it.
inline PseudoTerminal OpenPseudoTerminal() {
  PseudoTerminal terminal;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (master < 0) return terminal;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return terminal;
  }
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return terminal;
  }
  terminal.master = master;
  terminal.slave = slave;
  terminal.path = name;
  return terminal;
}

}  // namespace kwm::test
