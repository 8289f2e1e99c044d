#pragma once
// The one place the portable code gets its console, keyboard and clock from (and, in
// tests, a disk that fills up). Programs install the real ones at start; tests install
// fakes with ScopedHost.
#include <cstdint>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/keyboard.hpp"

namespace kwm::platform {

// A disk that runs out of room part-way, so that tests can prove a failed write loses
// nothing: the write that reaches byte failAt (counted over every file written from the
// moment it is installed) is cut there and fails as on a full disk. The fault strikes once,
// as for an overwrite that needs no new room; the File it struck writes nothing more. With
// renameFails every rename fails for want of room as well.
struct DiskFault {
  int64_t failAt = -1;  // -1: no write fails (or the fault has struck)
  bool renameFails = false;
  int64_t written = 0;  // bytes the disk has taken
};

struct Host {
  Console* console = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  DiskFault* diskFault = nullptr;  // none on a real host
};

Host& CurrentHost();
inline Console& TheConsole() {
  return *CurrentHost().console;
}
inline Keyboard& TheKeyboard() {
  return *CurrentHost().keyboard;
}
inline Clock& TheClock() {
  return *CurrentHost().clock;
}

// Installs a host for the lifetime of the object and puts the previous one back after.
class ScopedHost {
 public:
  explicit ScopedHost(const Host& host);
  ~ScopedHost();
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  Host saved_;
};

}  // namespace kwm::platform
