#include "midi/memory/memory_link.hpp"

#include "midi/escape_key.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

// The clock's step while a wait finds nothing.
constexpr int kIdleMilliseconds = 1;

}  // namespace

size_t MemoryLink::Put(std::span<const uint8_t> bytes) {
  if (failed_) return 0;
  size_t taken = 0;
  while (taken < bytes.size() && count_ < kCapacity) {
    input_[(head_ + count_) % kCapacity] = bytes[taken++];
    ++count_;
  }
  return taken;
}

void MemoryLink::AskDevice() {
  if (!failed_ && device_.speak) device_.speak(*this, clock_.Seconds());
}

ErrorCode MemoryLink::Open(uint16_t port) {
  AskDevice();
  if (failed_) return kMidiTimeout;
  ++opens;
  openedPort = port;
  // Bytes that came before are nobody's answer.
  head_ = count_ = 0;
  return kOk;
}

ErrorCode MemoryLink::Send(std::span<const uint8_t> bytes, double) {
  AskDevice();
  if (failed_) return kMidiTimeout;
  if (device_.hear && !bytes.empty()) device_.hear(bytes, clock_.Seconds());
  return kOk;
}

size_t MemoryLink::TakeWaiting(std::span<uint8_t> into) {
  AskDevice();
  if (failed_) return 0;
  size_t n = 0;
  while (n < into.size() && count_ > 0) {
    into[n++] = input_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  return n;
}

ErrorCode MemoryLink::AwaitInput(double deadline) {
  for (;;) {
    if (platform::BreakPending() || EscapePressed(keyboard_)) return kMidiAbort;
    AskDevice();
    // The clock is looked at even while bytes wait, as on a real interface.
    if (failed_ || clock_.Seconds() >= deadline) return kMidiTimeout;
    if (count_ > 0) return kOk;
    clock_.WaitMilliseconds(kIdleMilliseconds);
  }
}

ErrorCode MemoryLink::Close(double) {
  AskDevice();
  if (failed_) return kMidiTimeout;
  ++closes;
  return kOk;
}

}  // namespace kwm
