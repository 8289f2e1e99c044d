#pragma once
// A scriptable sampler that SENDS an SDS dump: it answers a Dump Request (or starts by
// itself, for a receiver that listens) with a dump header and data packets, waits for
// ACK/NAK under handshake or sends straight through in open loop, and plays the faults of
// real samplers and links by script. Bytes go out on a timeline (paced at the link's
// byte time when set). It can sit behind an in-memory MPU-401 (SendingSamplerPort) or on
// the far side of a link in memory (MemoryDevice), on the fake clock, or on the master
// side of a pseudo-terminal (PtySendingSampler).
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "midi/mpu401/port_io.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/pty_link.hpp"

namespace kwm::test {

struct SentByte {
  double due;  // seconds on the sampler's clock when the byte has arrived
  uint8_t byte;
};

struct DumpPlan {
  uint8_t bits = 16;
  uint32_t period = 22676;  // nanoseconds per sample (44,100 Hz)
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t loopType = 0;
  // Sample values, right-justified, offset binary, `bits` wide.
  std::vector<uint32_t> samples;
  // The header's length field; -1: the number of samples.
  int64_t length = -1;
  // Sends the extended dump header (rate 1e9 / period Hz, this many channels) instead of
  // the standard one.
  bool extended = false;
  uint8_t channels = 1;
};

enum class SendScript {
  kHandshake,        // wait for each reply before going on
  kOpenLoop,         // send everything at once, never read a reply
  kNoAnswer,         // ignore the request
  kBadChecksumOnce,  // the target packet goes out with a wrong checksum first
  kRepeatPacket,     // the target packet is sent twice (as if our ACK was missed)
  kCancelAt,         // CANCEL instead of the target packet
  kStallAt,          // stop before the target packet
  kSkipPacket,       // open loop, the target packet is lost on the way
};

// A received message from the receiver (0xF0 to 0xF7, real-time bytes left out).
struct ReceivedReply {
  std::vector<uint8_t> bytes;
  double time;
  uint8_t SubId() const { return bytes.size() > 3 ? bytes[3] : 0; }
  uint8_t Number() const { return bytes.size() > 4 ? bytes[4] : 0; }
};

// One numbered slot of a sampler's memory: empty without a plan; a slot that cancels
// answers its dump request with CANCEL.
struct SamplerSlot {
  std::optional<DumpPlan> plan;
  std::string name;
  bool cancels = false;
};

class SendingSampler {
 public:
  explicit SendingSampler(DumpPlan plan, SendScript script = SendScript::kHandshake);

  // Settings; change them before the dump starts.
  SendScript script;
  int targetPacket = 2;
  uint8_t channel = 0;           // the channel it listens and sends on
  int answerNumber = -1;         // sample number of its dump header; -1: the one asked for
  double byteSeconds = 0;        // link time per byte (10 / 31,250 for MIDI), 0: instant
  double replyTimeout = 0.5;     // handshake: seconds it waits for a reply before going on
  // Real-time bytes inside every message, and before each packet a note, a foreign
  // System Exclusive message and one cut short by the packet's own 0xF0.
  bool noise = false;
  double startAt = -1;  // >= 0: starts the dump by itself at this time (for /LISTEN)
  // Name requests are answered with `name` (or the slot's), unless it ignores them.
  bool answersNames = true;
  std::string name;
  // When not empty: the memory of numbered slots; a request for a number without a plan
  // goes unanswered (an empty slot), names too.
  std::map<uint16_t, SamplerSlot> slots;

  // Takes one byte from the receiver at time t.
  void Receive(uint8_t byte, double t);
  // Starts the dump without a request (the receiver listens).
  void StartDump(double t);
  // Goes on after a reply that never came: call with the time whenever nothing arrives.
  void Tick(double t);
  // Bytes waiting to go out, each due at its time, in order.
  std::deque<SentByte> outgoing;

  // Records.
  std::vector<ReceivedReply> replies;  // every message from the receiver, in order
  std::vector<ReceivedReply> nameRequests;  // kept apart from the dump's replies
  int packetsSent = 0;                 // data packets put on the line, repeats included
  bool dumpStarted = false;
  bool finished = false;               // nothing more will be sent
  int replyTimeouts = 0;               // handshake: replies that never came

  // The data packets' bytes of the dump as built (for byte-exact checks of an SDS file).
  std::vector<uint8_t> HeaderBytes(uint16_t number) const;
  std::vector<uint8_t> PacketBytes(int index) const;
  int PacketCount() const;
  // The sample values as 16-bit left-justified words (the top 16 bits).
  std::vector<uint16_t> Top16() const;

 private:
  void Send(const std::vector<uint8_t>& bytes, double at);
  void OnMessage(const ReceivedReply& reply);
  void OnNameRequest(const ReceivedReply& reply);
  bool TakeSlot(uint16_t asked, double at);
  void SendPacket(int index, double at, bool corrupt);
  void Advance(double at);  // the next packet, or the end

  DumpPlan plan_;
  bool inMessage_ = false;
  ReceivedReply current_;
  uint16_t number_ = 0;
  int next_ = 0;               // index of the next packet to send
  int awaiting_ = -1;          // handshake: the packet (or -2 the header) a reply is due for
  double awaitingSince_ = 0;
  bool corruptedOnce_ = false;
  bool repeatedOnce_ = false;
  double lastDue_ = 0;  // when the last byte sent has arrived
};

// An MPU-401 in memory whose MIDI side is a sending sampler, on the fake clock: a read
// that finds nothing right after another one lets `idleTick` seconds pass.
class SendingSamplerPort final : public platform::PortIo {
 public:
  SendingSamplerPort(FakeClock& clock, SendingSampler& sampler) : clock_(clock), sampler_(sampler) {}

  uint8_t ReadPort(uint16_t address) override;
  void WritePort(uint16_t address, uint8_t value) override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  bool Absent() override { return absent || clock_.now >= vanishAt; }

  uint16_t base = 0x330;
  bool absent = false;
  double vanishAt = 1e300;  // the device goes away at this time on the clock
  double idleTick = 0.001;
  std::vector<uint8_t> commands;  // commands written (0xFF reset, 0x3F UART mode)
  std::vector<uint8_t> sent;      // data bytes written

 private:
  bool ByteDue();
  FakeClock& clock_;
  SendingSampler& sampler_;
  bool ackPending_ = false;
  bool uart_ = false;
  bool lastWasIdle_ = false;
};

// The sending sampler on a pseudo-terminal (see PtyLink).
class PtySendingSampler : public PtyLink<SendingSampler> {
 public:
  explicit PtySendingSampler(SendingSampler sampler)
      : PtyLink<SendingSampler>(std::move(sampler)) {}
  void StartDump() {
    With([this](SendingSampler& s) { s.StartDump(Now()); });
  }
};

// Sample values of `bits` width, every bit pattern likely.
std::vector<uint32_t> PatternSamples(int n, uint8_t bits);
// A dump of n such samples without a loop: callers set their own loop points.
DumpPlan PatternPlan(uint8_t bits, int n);

// MIDI's time per byte: a start bit, 8 data bits and a stop bit at 31,250 baud.
inline constexpr double kMidiByteSeconds = 10.0 / 31250;

}  // namespace kwm::test
