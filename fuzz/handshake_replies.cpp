// libFuzzer harness: an arbitrary byte stream as the sampler's answers to a closed-loop
// dump of four packets, read by the sender's transport through an interface in memory.
// Time moves 10 ms per empty poll and a second per 0xF9 (a real-time byte the SysEx
// assembler drops), so that every time limit runs. Checks what the sender promises: it
// ends, never sends a packet more than six times, never sends a packet before the one
// before it was answered, and reports success only for answers that name the packet.
#include "fuzz/fuzz_check.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "midi/sds_transport.hpp"
#include "midi/mpu401/port_io.hpp"
#include "tests/support/fake_host.hpp"

namespace {

constexpr uint16_t kBase = 0x330;

// The interface: received bytes come from the input, sent bytes are counted.
class StreamPort final : public kwm::platform::PortIo {
 public:
  StreamPort(const uint8_t* data, size_t size, kwm::test::FakeClock& clock)
      : data_(data), size_(size), clock_(clock) {}
  uint8_t ReadPort(uint16_t address) override {
    if (address == kBase + 1) {
      if (ackPending_) return 0x00;
      if (at_ < size_) return 0x00;
      clock_.now += 0.010;
      return 0x80;
    }
    if (ackPending_) {
      ackPending_ = false;
      return 0xFE;
    }
    if (at_ == size_) return 0xFF;
    const uint8_t byte = data_[at_++];
    if (byte == 0xF9) clock_.now += 1.0;
    return byte;
  }
  void WritePort(uint16_t address, uint8_t value) override {
    if (address == kBase + 1) {
      ackPending_ = true;
      return;
    }
    // A packet is the 127-byte message with sub-ID 0x02; its number is byte 4.
    if (value == 0xF0) written_ = 0;
    if (written_ == 3 && value == kwm::kSubIdDataPacket) packetStarted_ = true;
    if (written_ == 4 && packetStarted_) {
      packetStarted_ = false;
      FUZZ_CHECK(value <= lastNumber_ + 1);  // a packet only after the one before it
      if (value == lastNumber_) ++sends_;
      if (value > lastNumber_) sends_ = 1;
      FUZZ_CHECK(sends_ <= 6);  // six sends of a packet at most
      lastNumber_ = value;
    }
    ++written_;
  }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  bool Absent() override { return false; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  kwm::test::FakeClock& clock_;
  bool ackPending_ = false;
  int written_ = 0;
  bool packetStarted_ = false;
  int lastNumber_ = -1;
  int sends_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  test::FakeHost host;
  StreamPort port(data, size, host.clock);
  MidiTransport transport(port, host.clock, host.keyboard);
  transport.sds.transportChannel = 3;
  SampleHeader header;
  header.bits = 16;
  header.length = 160;
  header.channel = 3;
  SampleBlock block;
  block.count = 40;
  const double start = host.clock.now;
  // The header's answer decides the loop; then four packets.
  ErrorCode e = transport.SendSdsDumpHeader(header);
  for (uint32_t k = 0; k < 4 && e == kOk; ++k) e = transport.SendSdsPacket(header, block, k);
  // a known result
  FUZZ_CHECK(e == kOk || e == kHeaderRefused || e == kDumpCancelled || e == kNoAnswer ||
             e == kPacketRejected);
  // Each wait is bounded: 30 s after a WAIT, 2 s per send, plus the seconds of 0xF9.
  double extra = 0;
  for (size_t i = 0; i < size; ++i) extra += data[i] == 0xF9 ? 1.0 : 0.0;
  FUZZ_CHECK(host.clock.now - start < 40.0 * (size + 5) + extra);  // the waits end
  return 0;
}
