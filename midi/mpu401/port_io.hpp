#pragma once
// I/O ports and the interrupt flag, as the MIDI port driver uses them. The programs
// install the emulated MPU-401 at start and their drivers hand it to their MIDI
// transport; tests give a transport a fake, or install one with ScopedPorts.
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

// The installed ports; with none installed, an empty bus (every read 0xFF, Absent).
PortIo& ThePorts();
// Installs ports (nullptr: the empty bus again); the object must outlive its use.
void InstallPorts(PortIo* ports);

// Installs ports for the lifetime of the object and puts the previous ones back after.
class ScopedPorts {
 public:
  explicit ScopedPorts(PortIo& ports);
  ~ScopedPorts();
  ScopedPorts(const ScopedPorts&) = delete;
  ScopedPorts& operator=(const ScopedPorts&) = delete;

 private:
  PortIo* saved_;
};

}  // namespace kwm::platform
