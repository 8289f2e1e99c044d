#pragma once
// The services a program runs on: its console, keyboard and clock (and, in tests, a disk
// that fills up). The program's main owns the real ones (RealHost) and passes them down;
// tests pass fakes.
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/disk_fault.hpp"
#include "platform/keyboard.hpp"

namespace kwm::platform {

// Refers to services someone else owns, for as long as they live.
struct Host {
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  DiskFault* diskFault = nullptr;  // none on a real host
};

}  // namespace kwm::platform
