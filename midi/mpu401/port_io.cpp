#include "midi/mpu401/port_io.hpp"

namespace kwm::platform {
namespace {

// What a program sees with no card in the machine: a floating bus.
class EmptyBus final : public PortIo {
 public:
  uint8_t ReadPort(uint16_t) override { return 0xFF; }
  void WritePort(uint16_t, uint8_t) override {}
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  bool Absent() override { return true; }
};

EmptyBus emptyBus;
PortIo* installed = nullptr;

}  // namespace

PortIo& ThePorts() {
  return installed ? *installed : emptyBus;
}

void InstallPorts(PortIo* ports) {
  installed = ports;
}

ScopedPorts::ScopedPorts(PortIo& ports) : saved_(installed) {
  installed = &ports;
}

ScopedPorts::~ScopedPorts() {
  installed = saved_;
}

}  // namespace kwm::platform
