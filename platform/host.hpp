#pragma once
// The one place the portable code gets its console, keyboard and clock from.
// Programs install the real ones at start; tests install fakes with ScopedHost.
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/keyboard.hpp"

namespace kwm::platform {

struct Host {
  Console* console = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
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
