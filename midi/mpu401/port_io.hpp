#pragma once
// I/O ports and the interrupt flag, as the MIDI port driver uses them. The MIDI programs
// put the emulated MPU-401 behind their link; tests give the link a fake.
#include <cstddef>
#include <cstdint>

namespace kwm::platform {

class PortIo {
 public:
  virtual ~PortIo() = default;
  // Reads one byte at a 16-bit I/O address.
  virtual uint8_t ReadPort(uint16_t address) = 0;
  // Writes one byte at a 16-bit I/O address.
  virtual void WritePort(uint16_t address, uint8_t value) = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
  // True when no device stands behind the ports (none was found, or it went away).
  // A wait on such ports could never end, so the driver's waits treat this as a time
  // limit already passed.
  virtual bool Absent() = 0;
  // Writes bytes to the data register at `address` in one go, as far as the interface can
  // take them at once without waiting; gives how many it took. An interface that has no
  // such path takes none, and the driver writes the bytes one by one.
  virtual size_t WriteBlock(uint16_t address, const uint8_t* bytes, size_t n) {
    (void)address;
    (void)bytes;
    (void)n;
    return 0;
  }
};

// Ports with no card behind them: a floating bus, every read 0xFF, Absent.
PortIo& EmptyBus();

}  // namespace kwm::platform
