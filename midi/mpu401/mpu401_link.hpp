#pragma once
// The MIDI link over an MPU-401 compatible interface in UART mode, driven by polling its
// registers (MidiPort): opening resets the card at the /PORT base address and enters UART
// mode, closing leaves UART mode and resets it. The ports may be the emulation over a
// host device (Mpu401Emulator), the empty bus, or a fake in tests.
#include <cstdint>
#include <span>

#include "midi/link.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "midi/mpu401/port_io.hpp"
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"

namespace kwm {

class Mpu401Link final : public MidiLink {
 public:
  // The ports, the clock the waits are timed by and the keyboard whose Esc ends them must
  // outlive the link.
  Mpu401Link(platform::PortIo& ports, platform::Clock& clock, platform::Keyboard& keyboard)
      : port_(ports, clock, keyboard) {}

  // Reads what waits in the data register, resets the card (acknowledged) and enters UART
  // mode, with Esc ending the waits; Esc is not looked at by the waits afterwards.
  ErrorCode Open(uint16_t port) override;
  ErrorCode Send(std::span<const uint8_t> bytes, double limitSeconds) override;
  // One byte a call: the status register tells only whether one waits, and each look
  // that finds none counts as polling (the emulation blocks on a repeated one).
  size_t TakeWaiting(std::span<uint8_t> into) override;
  ErrorCode AwaitInput(double deadline) override;
  // Out of UART mode (after its pause) and reset again, acknowledged.
  ErrorCode Close(double limitSeconds) override;
  bool Failed() override { return port_.Ports().Absent(); }

  // The port driver and its settings, for tests of this backend.
  MidiPort& Port() { return port_; }

 private:
  // The time limit of the waits for the interface; none for kWithoutTimeLimit, where a
  // byte still gives up after the driver's own 5 s.
  void LimitWaits(double limitSeconds);

  MidiPort port_;
};

}  // namespace kwm
