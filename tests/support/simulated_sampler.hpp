#pragma once
// A scriptable sampler that receives an SDS dump: it parses the System Exclusive
// messages out of the byte stream, checks checksums and packet numbers, reassembles the
// samples and answers by script. It can sit behind an in-memory MPU-401 (FakeMidiPort) or
// on the far side of a link in memory (MemoryDevice), for unit tests with the fake clock,
// or on the far side of a pseudo-terminal (PtySampler, for tests through the emulated
// interface or the built kwmsend).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "midi/mpu401/port_io.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/pty_link.hpp"

namespace kwm::test {

enum class SamplerScript {
  kAckAll,           // ACK the dump header and every packet
  kSilent,           // never answer: the dump runs open loop
  kNakHeader,        // NAK the dump header, then stay silent
  kCancelHeader,     // CANCEL the dump header
  kWaitThenAck,      // WAIT, then ACK after `pause`: for the header and the target packet
  kNakPacketThrice,  // NAK the target packet (default the third) three times, then ACK
  kCancelPacket,     // ACK the packets before the target (default the fifth), CANCEL it
  kOtherChannel,     // first reply to the target packet comes on another channel
  kStrayByte,        // first reply to the target packet has a 0xF8 before its 0xF0
  kAckOldNumber,     // ACK every packet with the number of the packet before it
  kPauseMidReply,    // first reply to the target packet stops for `pause` after 3 bytes
  // Samplers and links that misbehave; the sender must neither hang nor lose a sample.
  kWaitThenSilent,    // WAIT to the target packet (the header when it is -1), then nothing
  kSilentFrom,        // ACK everything before the target packet, nothing from it on
  kNakForever,        // NAK the target packet every time it comes
  kOtherChannelAll,   // every answer on another channel
  kDoubleAck,         // ACK the target packet twice, NAK the next packet once
  kLostAck,           // no answer to the target's first copy; NAK of the next to its resend
  kLateHeaderAck,     // ACK the header after `pause`, ACK every packet
  kCancelOpenLoop,    // silent to the header, CANCEL to the target packet
  kUnrelatedAtStart,  // other messages before the header's ACK
  kCutByNewStart,     // first reply to the target packet cut short by a whole new reply
  kRepeatedAcks,      // every ACK twice; the target packet's first copy (default the
                      // first packet) gets a NAK and its data are dropped
};

// What a sampler does with the name transmission that follows a dump.
enum class NameHandling {
  kStore,   // names the sample of that number in its memory
  kIgnore,  // passes it over without a word (counted)
  kRefuse,  // passes it over (counted) and answers it with nameReply
};

// One System Exclusive message as it arrived, with the arrival time of every byte.
struct ReceivedMessage {
  std::vector<uint8_t> bytes;  // 0xF0 to 0xF7; real-time bytes inside are left out
  std::vector<double> times;   // seconds, same index as bytes
  uint8_t SubId() const { return bytes.size() > 3 ? bytes[3] : 0; }
};

struct ReceivedHeader {
  bool extended = false;  // the extended dump header: rate and channels instead of period
  uint8_t channel = 0;
  uint16_t number = 0;
  uint8_t bits = 0;
  uint32_t period = 0;
  uint32_t rate = 0;
  uint32_t length = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t loopType = 0;  // as sent
  uint8_t channels = 0;
};

// One numbered place of the sampler's memory: the last whole dump of that number, and the
// name given to it.
struct SampleSlot {
  bool filled = false;  // a whole dump arrived
  ReceivedHeader header;
  std::vector<uint16_t> samples;  // as Samples() gives them
  bool named = false;
  std::string name;
};

class SimulatedSampler {
 public:
  struct Scheduled {
    double due;  // seconds on the clock the bytes were received by
    uint8_t byte;
  };

  explicit SimulatedSampler(SamplerScript script = SamplerScript::kAckAll);

  // Takes one byte that the sender sent, arriving at time t (seconds).
  void Receive(uint8_t byte, double t);
  // Reply bytes waiting to go out, each due at its time, in order.
  std::deque<Scheduled> outgoing;

  // Settings; change them before the dump starts.
  SamplerScript script;
  int targetPacket;      // the packet (counted from 0) a one-off script acts on
  double pause = 0.3;    // seconds of WAIT before the ACK, or of the mid-reply pause
  uint8_t realtime = 0;  // a real-time byte (0xF8 clock, 0xFE active sensing) to put
                         // before, inside and after every reply; 0 for none
  NameHandling names = NameHandling::kStore;
  uint8_t nameReply = 0x7D;       // kRefuse: the handshake answer to a name (CANCEL)
  double nameReplyDelay = 0.0;    // kRefuse: seconds from the name's end to that answer
  bool extendedHeaders = false;   // takes the extended dump header; else passes it over

  // Records.
  std::vector<ReceivedMessage> messages;
  int strayBytes = 0;  // bytes outside any message
  bool headerSeen = false;
  ReceivedHeader header;
  std::vector<uint8_t> packetNumbers;  // every data packet in arrival order, resends too
  std::vector<int> arrivals;           // per packet (counted from 0): how often it came
  int checksumErrors = 0;
  int sequenceErrors = 0;  // a number that is neither the last one again nor the next
  int channelErrors = 0;   // a message on another channel than the dump header's
  int malformed = 0;       // a message of the wrong length for its kind
  // Handshake messages from the sender: sub-ID and packet number.
  std::vector<std::pair<uint8_t, uint8_t>> handshakes;
  // Samples() of every dump before the last one, in order.
  std::vector<std::vector<uint16_t>> earlierDumps;
  // The memory: a whole dump goes into the slot of its number (replacing sample and
  // name), a name transmission names the slot of its number.
  std::map<uint16_t, SampleSlot> slots;
  int namesPassedOver = 0;     // name transmissions ignored or refused
  int extendedPassedOver = 0;  // extended headers of a sampler without them

  // The messages that arrived, by sub-ID, in order.
  std::vector<ReceivedMessage> MessagesWithSubId(uint8_t subId) const;
  // The sample words of the packets (the last copy of each), cut to the header's length,
  // as 16-bit left-justified offset-binary words.
  std::vector<uint16_t> Samples() const;
  // Gaps in seconds after each 0xF0 (to the next byte) and after each 0xF7 (to the next
  // message's 0xF0), over the dump header and the data packets.
  std::vector<double> GapsAfterStart() const;
  std::vector<double> GapsAfterEnd() const;
  // True once a CANCEL came after an ACK from the sender (the closing pair).
  bool Closed() const;

 private:
  void Complete(ReceivedMessage& message);
  void TakeHeader(const ReceivedMessage& message);
  void BeginDump(const ReceivedHeader& received);
  void TakeExtension(const ReceivedMessage& message, double t);
  void TakePacket(const ReceivedMessage& message);
  void StoreWholeDump();
  void Reply(uint8_t subId, uint8_t channel, uint8_t number, double at);
  void Send(const std::vector<uint8_t>& bytes, double at);
  void AnswerHeader(uint8_t channel, double t);
  void AnswerPacket(int index, uint8_t channel, uint8_t number, double t);

  bool inMessage_ = false;
  ReceivedMessage current_;
  std::vector<std::array<uint8_t, 120>> packets_;
  int lastNumber_ = -1;
};

// An MPU-401 in memory, with time on the fake clock: a read that finds nothing to do
// right after another one lets `idleTick` seconds pass, as polling the real card would.
class FakeMidiPort final : public platform::PortIo {
 public:
  struct Event {
    enum Kind { kRead, kWrite, kDisable, kEnable } kind;
    uint16_t address;
    uint8_t value;
    double time;
  };

  explicit FakeMidiPort(FakeClock& clock) : clock_(clock) {}

  uint8_t ReadPort(uint16_t address) override;
  void WritePort(uint16_t address, uint8_t value) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;
  bool Absent() override { return absent || clock_.now >= vanishAt; }
  // With blockWrites, takes every byte at once (unless busy), as the emulated interface
  // does; otherwise none, and the driver writes byte by byte.
  size_t WriteBlock(uint16_t address, const uint8_t* bytes, size_t n) override;

  // Bytes for the interface to receive, available `delay` seconds from now.
  void Deliver(const std::vector<uint8_t>& bytes, double delay = 0);
  // Every data byte written goes to the sampler; its replies come back as received bytes.
  void Attach(SimulatedSampler& sampler) { sampler_ = &sampler; }

  uint16_t base = 0x330;
  bool acknowledges = true;  // commands are answered with 0xFE
  bool blockWrites = false;
  int busyStatusReads = 0;  // the next status reads show "cannot take a byte"
  bool absent = false;
  double vanishAt = 1e300;  // the device goes away at this time on the clock
  double idleTick = 0.001;
  bool keepEvents = true;  // false: no record of the accesses (for very long dumps)

  std::vector<Event> events;  // every register access, in order
  std::vector<uint8_t> sent;  // data bytes written
  std::vector<double> sentTimes;
  std::vector<uint8_t> commands;
  bool interruptsEnabled = true;

  size_t Waiting() const { return incoming_.size(); }

 private:
  bool ByteDue() const;
  void TakeReplies();
  void Idle(bool idle);

  FakeClock& clock_;
  SimulatedSampler* sampler_ = nullptr;
  std::deque<SimulatedSampler::Scheduled> incoming_;
  bool ackPending_ = false;
  bool lastWasIdle_ = false;
};

// The answering sampler on a pseudo-terminal (see PtyLink).
class PtySampler : public PtyLink<SimulatedSampler> {
 public:
  explicit PtySampler(SamplerScript script = SamplerScript::kAckAll)
      : PtyLink<SimulatedSampler>(SimulatedSampler(script)) {}
};

}  // namespace kwm::test
