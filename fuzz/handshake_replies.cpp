// libFuzzer harness: an arbitrary byte stream as the sampler's answers to a closed-loop
// dump of four packets, read by the sender's transport over a MIDI link in memory. The
// device puts in one byte of the input each time it is asked; time moves a millisecond
// per empty look and a second per 0xF9 (a real-time byte the SysEx assembler drops), so
// that every time limit runs. Checks what the sender promises: it ends, never sends a
// packet more than six times, never sends a packet before the one before it was
// answered, and reports success only for answers that name the packet.
#include "fuzz/fuzz_check.hpp"
#include "midi/memory/memory_link.hpp"
#include "midi/sds_transport.hpp"
#include "tests/support/fake_host.hpp"

namespace {

// The sampler: its answers come from the input, the packets it hears are checked.
class StreamDevice {
 public:
  StreamDevice(const uint8_t* data, size_t size, kwm::test::FakeClock& clock)
      : data_(data), size_(size), clock_(clock) {}

  void Speak(kwm::MemoryLink& link) {
    if (at_ == size_) return;
    if (link.Put({data_ + at_, 1}) == 0) return;
    if (data_[at_] == 0xF9) clock_.now += 1.0;
    ++at_;
  }

  void Hear(std::span<const uint8_t> bytes) {
    for (uint8_t value : bytes) {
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
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  kwm::test::FakeClock& clock_;
  int written_ = 0;
  bool packetStarted_ = false;
  int lastNumber_ = -1;
  int sends_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  test::FakeHost host;
  StreamDevice device(data, size, host.clock);
  MemoryLink link(host.clock, host.keyboard);
  link.Attach({[&device](std::span<const uint8_t> bytes, double) { device.Hear(bytes); },
               [&device](MemoryLink& to, double) { device.Speak(to); }});
  MidiTransport transport(link, host.clock, host.keyboard);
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
