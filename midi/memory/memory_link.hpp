#pragma once
// A MIDI link in memory: the device on its far side is code in the same process, such as
// a simulated sampler in the tests. What the program sends is handed to the device at
// once; what the device puts in is read back in order. Before everything the program does
// with the link, the device is asked to put in what it has sent by then (and may go away
// there); a wait moves the clock on a millisecond at a time between such looks, so that a
// device on a fake clock behaves as one on a real line would.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "midi/link.hpp"
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"

namespace kwm {

class MemoryLink final : public MidiLink {
 public:
  // Bytes the program has not taken yet, at most.
  static constexpr size_t kCapacity = 4096;

  // The device: `hear` gets every run of bytes the program sends, with the time on the
  // link's clock; `speak` is asked to put in (Put) what it has sent by then. Either may be
  // left empty.
  struct Device {
    std::function<void(std::span<const uint8_t> bytes, double now)> hear;
    std::function<void(MemoryLink& link, double now)> speak;
  };

  // The clock the waits move and the keyboard whose Esc ends them must outlive the link.
  MemoryLink(platform::Clock& clock, platform::Keyboard& keyboard)
      : clock_(clock), keyboard_(keyboard) {}
  MemoryLink(const MemoryLink&) = delete;
  MemoryLink& operator=(const MemoryLink&) = delete;

  void Attach(Device device) { device_ = std::move(device); }
  // Puts bytes in for the program, as many as there is room for; gives how many it took
  // (the device keeps the rest for a later call).
  size_t Put(std::span<const uint8_t> bytes);
  // The device goes away: every wait ends at once as a time-out, nothing goes either way.
  void Fail() { failed_ = true; }
  // Bytes put in and not taken yet.
  size_t Waiting() const { return count_; }

  ErrorCode Open(uint16_t port) override;
  ErrorCode Send(std::span<const uint8_t> bytes, double limitSeconds) override;
  size_t TakeWaiting(std::span<uint8_t> into) override;
  ErrorCode AwaitInput(double deadline) override;
  ErrorCode Close(double limitSeconds) override;
  bool Failed() override { return failed_; }

  // What the program did with the link.
  int opens = 0;
  int closes = 0;
  uint16_t openedPort = 0;  // the address the last Open named

 private:
  void AskDevice();

  platform::Clock& clock_;
  platform::Keyboard& keyboard_;
  Device device_;
  bool failed_ = false;
  uint8_t input_[kCapacity] = {};
  size_t head_ = 0;   // the next byte for the program
  size_t count_ = 0;  // bytes waiting from head_ on, wrapping round
};

}  // namespace kwm
