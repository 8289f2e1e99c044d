/*
 * Plays the sending side of an SDS dump for tests. Bytes from the receiver enter through Receive,
 * which frames System Exclusive messages and routes them either to name handling or to OnMessage,
 * whose handshake reacts to Dump Request, ACK, NAK and CANCEL. The responses are queued by Send on
 * the `outgoing` timeline. Tick starts self-timed dumps and moves on when replies time out.
 * SendingSamplerPort polls that timeline through an in-memory MPU-401 and hands written data bytes
 * back to Receive, so the sampler and the port share the fake clock.
 */
#include "tests/support/sending_sampler.hpp"

#include <algorithm>

#include "formats/sds_layout.hpp"
#include "sds/handshake.hpp"
#include "sds/extended_header.hpp"
#include "sds/sample_name.hpp"

namespace kwm::test {
namespace {

// Bytes from 0xF8 up are MIDI real-time messages, which may appear even inside a System Exclusive
// message.
constexpr uint8_t kDumpRequest = 0x03;
constexpr uint8_t kTimingClock = 0xF8;
constexpr uint8_t kActiveSensing = 0xFE;

}  // namespace

// Xorshift steps from a fixed seed, so equal n and bits always give equal values; each value keeps
// the low `bits` bits of x >> 20, so for 12 bits the mask is 0xFFF.
std::vector<uint32_t> PatternSamples(int n, uint8_t bits) {
  std::vector<uint32_t> values;
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    values.push_back(static_cast<uint32_t>(x >> 20) & ((1u << bits) - 1));
  }
  return values;
}

DumpPlan PatternPlan(uint8_t bits, int n) {
  DumpPlan plan;
  plan.bits = bits;
  plan.samples = PatternSamples(n, bits);
  return plan;
}

// ---------------------------------------------------------------- SendingSampler

SendingSampler::SendingSampler(DumpPlan plan, SendScript s) : script(s), plan_(std::move(plan)) {}

// Rounds up: at 40 samples per packet, 100 samples need (100 + 39) / 40 = 3 packets, and the last
// one is zero-padded by PacketBytes.
int SendingSampler::PacketCount() const {
  const int perPacket = kPacketDataSize / SdsBytesPerSample(plan_.bits);
  return (static_cast<int>(plan_.samples.size()) + perPacket - 1) / perPacket;
}

std::vector<uint16_t> SendingSampler::Top16() const {
  std::vector<uint16_t> words;
  for (uint32_t v : plan_.samples) {
    // Wider samples lose their low bits and narrower ones are shifted up, so a 12-bit 0xABC
    // becomes 0xABC0.
    words.push_back(static_cast<uint16_t>(plan_.bits >= 16 ? v >> (plan_.bits - 16)
                                                           : v << (16 - plan_.bits)));
  }
  return words;
}

std::vector<uint8_t> SendingSampler::HeaderBytes(uint16_t number) const {
  const uint32_t length = plan_.length >= 0 ? static_cast<uint32_t>(plan_.length)
                                            : static_cast<uint32_t>(plan_.samples.size());
  if (plan_.extended) {
    SampleHeader h;
    h.bits = plan_.bits;
    // Integer division truncates: a period of 22676 ns gives 44099 Hz, not 44100.
    h.rate = static_cast<int32_t>(1000000000u / plan_.period);
    h.length = static_cast<int32_t>(length);
    h.loopStart = static_cast<int32_t>(plan_.loopStart);
    h.loopEnd = static_cast<int32_t>(plan_.loopEnd);
    h.loopType = plan_.loopType;
    h.channels = plan_.channels;
    const auto message = ComposeExtendedHeader(h, channel, number);
    return std::vector<uint8_t>(message.begin(), message.end());
  }
  // Standard header layout: number as two 7-bit bytes, bit width, four 21-bit fields of three
  // bytes each, loop type, then 0xF7, which makes 21 bytes.
  std::vector<uint8_t> b = {kSysexStart, kNonRealtime, channel, kSubIdDumpHeader,
                            static_cast<uint8_t>(number & 0x7F),
                            static_cast<uint8_t>((number >> 7) & 0x7F), plan_.bits};
  // Each field goes low group first; 22676 becomes 20, 49, 1, and bits above 21 are dropped.
  for (uint32_t v : {plan_.period, length, plan_.loopStart, plan_.loopEnd}) {
    b.push_back(static_cast<uint8_t>(v & 0x7F));
    b.push_back(static_cast<uint8_t>((v >> 7) & 0x7F));
    b.push_back(static_cast<uint8_t>((v >> 14) & 0x7F));
  }
  b.push_back(plan_.loopType);
  b.push_back(kSysexEnd);
  return b;
}

std::vector<uint8_t> SendingSampler::PacketBytes(int index) const {
  const int perSample = SdsBytesPerSample(plan_.bits);
  const int perPacket = kPacketDataSize / perSample;
  // Packet numbers wrap, so packet 130 carries number 2.
  const uint8_t number = static_cast<uint8_t>(index % 128);
  std::vector<uint8_t> b = {kSysexStart, kNonRealtime, channel, kSubIdDataPacket, number};
  std::vector<uint8_t> data(kPacketDataSize, 0);
  // If a sample takes 3 groups (21 bits) at 16 bits, the shift is 5 and the first group holds the
  // top 7 bits.
  const int shift = 7 * perSample - plan_.bits;  // the groups hold the value left-justified
  for (int i = 0; i < perPacket; ++i) {
    const size_t at = static_cast<size_t>(index) * perPacket + i;
    if (at >= plan_.samples.size()) break;
    const uint32_t word = plan_.samples[at] << shift;
    for (int g = 0; g < perSample; ++g) {
      data[i * perSample + g] = static_cast<uint8_t>((word >> (7 * (perSample - 1 - g))) & 0x7F);
    }
  }
  // The checksum is the XOR of every byte between 0xF0 and the checksum itself, the same set the
  // receiver folds in.
  uint8_t sum = kNonRealtime ^ channel ^ kSubIdDataPacket ^ number;
  for (uint8_t d : data) sum ^= d;
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(sum);
  b.push_back(kSysexEnd);
  return b;
}

void SendingSampler::Send(const std::vector<uint8_t>& bytes, double at) {
  // Bytes queue behind whatever is still waiting, and each byte arrives one byte time after the
  // previous one. Starting at 1.0 with byteSeconds 0.001, bytes are due at 1.001, 1.002 and so on;
  // lastDue_ feeds Tick's timeout.
  double due = outgoing.empty() ? at : std::max(at, outgoing.back().due);
  for (uint8_t byte : bytes) {
    due += byteSeconds;
    outgoing.push_back({due, byte});
  }
  lastDue_ = due;
}

void SendingSampler::Receive(uint8_t byte, double t) {
  if (byte >= kTimingClock) return;
  // A new 0xF0 restarts framing even inside a message, and a status byte other than 0xF7 abandons
  // the message. Data bytes outside a message are dropped.
  if (byte == kSysexStart) {
    current_ = ReceivedReply{};
    inMessage_ = true;
  } else if (!inMessage_ || (byte >= 0x80 && byte != kSysexEnd)) {
    inMessage_ = false;
    return;
  }
  current_.bytes.push_back(byte);
  if (byte != kSysexEnd) return;
  inMessage_ = false;
  current_.time = t;
  // Name requests go apart, so that the dump's replies keep their places.
  if (current_.SubId() == kSubIdExtensions) {
    OnNameRequest(current_);
    return;
  }
  replies.push_back(current_);
  OnMessage(current_);
}

void SendingSampler::OnNameRequest(const ReceivedReply& reply) {
  const std::vector<uint8_t>& b = reply.bytes;
  // Only an exactly sized request on its own channel counts; it is recorded even when names go
  // unanswered.
  if (b.size() != kNameRequestSize || b[2] != channel || b[4] != kSubId2NameRequest) return;
  nameRequests.push_back(reply);
  if (!answersNames) return;
  const uint16_t asked = static_cast<uint16_t>(b[5] | (b[6] << 7));
  std::string answer = name;
  if (!slots.empty()) {
    const auto slot = slots.find(asked);
    // With slots, an unknown or empty slot gets no answer at all.
    if (slot == slots.end() || !slot->second.plan) return;
    answer = slot->second.name;
  }
  const NameMessage message = ComposeNameTransmission(channel, asked, answer);
  // Queued at the request's time, so the answer lines up behind any dump bytes already waiting.
  Send(std::vector<uint8_t>(message.bytes.begin(), message.bytes.begin() + message.size), reply.time);
}

// A sampler with slots sends the dump of the slot asked for; the state of the last dump
// goes.
bool SendingSampler::TakeSlot(uint16_t asked, double at) {
  // Without slots the current plan stays and every number is served.
  if (slots.empty()) return true;
  const auto slot = slots.find(asked);
  if (slot == slots.end() || !slot->second.plan) return false;
  if (slot->second.cancels) {
    Send({kSysexStart, kNonRealtime, channel, kSubIdCancel, 0, kSysexEnd}, at);
    return false;
  }
  // Resetting the counters lets a later request start a fresh dump. corruptedOnce_ and
  // repeatedOnce_ stay set, so those faults play once per sampler.
  plan_ = *slot->second.plan;
  dumpStarted = false;
  finished = false;
  next_ = 0;
  awaiting_ = -1;
  return true;
}

void SendingSampler::OnMessage(const ReceivedReply& reply) {
  const std::vector<uint8_t>& b = reply.bytes;
  // A Dump Request is exactly F0 7E channel 03 low high F7; while a dump runs, further requests
  // are ignored.
  if (b.size() < 5 || b[1] != kNonRealtime || b[2] != channel) return;
  const double at = reply.time;
  if (b[3] == kDumpRequest && b.size() == 7) {
    const auto asked = static_cast<uint16_t>(b[4] | (b[5] << 7));
    if (script == SendScript::kNoAnswer || !TakeSlot(asked, at) || dumpStarted) return;
    number_ = answerNumber >= 0 ? static_cast<uint16_t>(answerNumber) : asked;
    StartDump(at);
    return;
  }
  // CANCEL stops the dump at any point, whatever number it carries.
  if (b[3] == kSubIdCancel) {
    finished = true;
    awaiting_ = -1;
    return;
  }
  // awaiting_ is -1 when no reply is expected and -2 for the header, which expects number 0; a
  // packet expects its index mod 128.
  if (awaiting_ == -1) return;
  const uint8_t expected = awaiting_ == -2 ? 0 : static_cast<uint8_t>(awaiting_ % 128);
  if (b[4] != expected) return;
  // A NAK of the header changes nothing here, so only Tick's timeout moves past it. A NAK of a
  // packet resends it uncorrupted.
  if (b[3] == kSubIdNak && awaiting_ >= 0) {
    SendPacket(awaiting_, at, false);
  } else if (b[3] == kSubIdAck) {
    // The first ACK of the target packet triggers a resend; the second ACK then advances.
    if (script == SendScript::kRepeatPacket && awaiting_ == targetPacket && !repeatedOnce_) {
      repeatedOnce_ = true;
      SendPacket(awaiting_, at, false);
      return;
    }
    Advance(at);
  }
}

void SendingSampler::StartDump(double t) {
  dumpStarted = true;
  std::vector<uint8_t> header = HeaderBytes(number_);
  // At offset 8 the timing clock lands inside the header's message.
  if (noise) header.insert(header.begin() + 8, kTimingClock);
  Send(header, t);
  // Open-loop scripts queue every packet behind the header and leave awaiting_ at -1, so OnMessage
  // ignores all replies.
  if (script == SendScript::kOpenLoop || script == SendScript::kSkipPacket) {
    for (int i = 0; i < PacketCount(); ++i) {
      if (script == SendScript::kSkipPacket && i == targetPacket) continue;
      SendPacket(i, t, false);
    }
    finished = true;
    return;
  }
  awaiting_ = -2;
}

void SendingSampler::Advance(double at) {
  // Cleared first so that the end, CANCEL or a stall leave nothing awaited, and Tick then stays
  // quiet.
  awaiting_ = -1;
  if (next_ >= PacketCount()) {
    finished = true;
    return;
  }
  const int i = next_;
  if (script == SendScript::kCancelAt && i == targetPacket) {
    Send({kSysexStart, kNonRealtime, channel, kSubIdCancel, static_cast<uint8_t>(i % 128),
          kSysexEnd},
         at);
    finished = true;
    return;
  }
  // A stall sends nothing more, leaving the receiver to its own timeout.
  if (script == SendScript::kStallAt && i == targetPacket) {
    finished = true;
    return;
  }
  const bool corrupt = script == SendScript::kBadChecksumOnce && i == targetPacket && !corruptedOnce_;
  if (corrupt) corruptedOnce_ = true;
  SendPacket(i, at, corrupt);
  ++next_;
  awaiting_ = i;
}

void SendingSampler::SendPacket(int index, double at, bool corrupt) {
  std::vector<uint8_t> packet = PacketBytes(index);
  // The byte before the closing 0xF7 is the checksum; flipping bits there makes it wrong.
  if (corrupt) packet[kDataPacketSize - 2] ^= 0x55;
  if (noise) {
    Send({0x90, 0x40, 0x7F, kSysexStart, 0x43, 0x10, 0x00, kSysexEnd,  // a note, a foreign message
          kSysexStart, kNonRealtime, channel, kSubIdDataPacket, 0x05},  // cut by the next 0xF0
         at);
    // Inserting at 60 first keeps the active-sensing byte after the same packet bytes once the
    // insert at 3 shifts everything by one.
    packet.insert(packet.begin() + 60, kActiveSensing);
    packet.insert(packet.begin() + 3, kTimingClock);
  }
  Send(packet, at);
  ++packetsSent;
}

void SendingSampler::Tick(double t) {
  if (startAt >= 0 && !dumpStarted && t >= startAt) StartDump(t);
  // The timeout counts from the arrival of the last byte sent, not from the request. With the last
  // byte due at 2.0 and replyTimeout 0.5, the sampler goes on at t >= 2.5 without resending.
  if (awaiting_ == -1 || t < lastDue_ + replyTimeout) return;
  // No reply: go on, as a sampler falls back to open loop.
  ++replyTimeouts;
  Advance(t);
}

// ---------------------------------------------------------------- SendingSamplerPort

bool SendingSamplerPort::ByteDue() {
  // Ticking on every poll lets self-started dumps and timeouts happen while the host polls. The
  // 1e-9 margin absorbs floating-point rounding of due times.
  sampler_.Tick(clock_.now);
  return uart_ && !sampler_.outgoing.empty() && sampler_.outgoing.front().due <= clock_.now + 1e-9;
}

uint8_t SendingSamplerPort::ReadPort(uint16_t address) {
  if (Absent()) return 0xFF;
  if (address == static_cast<uint16_t>(base + 1)) {
    // Bit 7 set means nothing to read. Two empty polls in a row advance the clock by idleTick, and
    // the status is checked once more after that.
    bool readable = ackPending_ || ByteDue();
    if (!readable && lastWasIdle_) {
      clock_.now += idleTick;
      readable = ackPending_ || ByteDue();
    }
    lastWasIdle_ = !readable;
    return readable ? 0x00 : 0x80;
  }
  // A command's 0xFE acknowledgement is read before any MIDI byte.
  if (ackPending_) {
    ackPending_ = false;
    lastWasIdle_ = false;
    return 0xFE;
  }
  if (ByteDue()) {
    const uint8_t byte = sampler_.outgoing.front().byte;
    sampler_.outgoing.pop_front();
    lastWasIdle_ = false;
    return byte;
  }
  if (lastWasIdle_) clock_.now += idleTick;
  lastWasIdle_ = true;
  return 0xFF;
}

void SendingSamplerPort::WritePort(uint16_t address, uint8_t value) {
  lastWasIdle_ = false;
  if (Absent()) return;
  if (address == static_cast<uint16_t>(base + 1)) {
    commands.push_back(value);
    ackPending_ = true;
    // Every command is acknowledged, but only 0x3F turns UART mode on; any other command, such as
    // 0xFF, turns it off.
    uart_ = value == 0x3F;
    return;
  }
  // Outside UART mode, data writes are dropped and never reach the sampler.
  if (!uart_) return;
  sent.push_back(value);
  sampler_.Receive(value, clock_.now);
}

}  // namespace kwm::test
