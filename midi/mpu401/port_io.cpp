#include "midi/mpu401/port_io.hpp"

namespace kwm::platform {
namespace {

// What a program sees with no card in the machine: a floating bus.
class FloatingBus final : public PortIo {
 public:
  uint8_t ReadPort(uint16_t) override { return 0xFF; }
  void WritePort(uint16_t, uint8_t) override {}
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  bool Absent() override { return true; }
};

}  // namespace

PortIo& EmptyBus() {
  // Without state: one object serves every caller.
  static FloatingBus bus;
  return bus;
}

}  // namespace kwm::platform
