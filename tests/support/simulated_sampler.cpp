/*
 * Plays the receiving side of an SDS dump for tests. Receive frames System Exclusive messages, and
 * Complete sorts them into dump headers, data packets, sub-ID 05 extensions and handshake
 * messages, counting malformed, stray, checksum, sequence and channel errors. A header begins a
 * dump, and each packet is stored, then answered by AnswerPacket according to the script.
 * StoreWholeDump files the sample into `slots` once enough packets have arrived. Replies wait on
 * `outgoing` until FakeMidiPort, an in-memory MPU-401 on the fake clock, moves them to its
 * incoming queue after each data byte written, while it also logs port events.
 */
#include "tests/support/simulated_sampler.hpp"

#include <algorithm>

#include "formats/sds_layout.hpp"
#include "sds/extended_header.hpp"
#include "sds/handshake.hpp"
#include "sds/sample_name.hpp"

namespace kwm::test {
namespace {

constexpr uint8_t kTimingClock = 0xF8;

// Three 7-bit groups, low first: 20, 49, 1 give 20 + 49·128 + 1·16384 = 22676.
uint32_t Seven21(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 7) | (static_cast<uint32_t>(b[at + 2]) << 14);
}

}  // namespace

// ---------------------------------------------------------------- SimulatedSampler

SimulatedSampler::SimulatedSampler(SamplerScript s) : script(s) {
  // Default target packets: 2 for kNakPacketThrice, 4 for both cancel scripts, 0 for kRepeatedAcks
  // and 1 for every other script.
  targetPacket = s == SamplerScript::kNakPacketThrice                                       ? 2
                 : s == SamplerScript::kCancelPacket || s == SamplerScript::kCancelOpenLoop ? 4
                 : s == SamplerScript::kRepeatedAcks                                        ? 0
                                                                                            : 1;
}

void SimulatedSampler::Receive(uint8_t byte, double t) {
  // Real-time bytes are skipped without being recorded, so they never appear in `messages` or
  // their times.
  if (byte >= kTimingClock) return;  // real-time bytes may come anywhere
  if (byte == kSysexStart) {
    if (inMessage_) ++malformed;  // the last message never ended
    current_ = ReceivedMessage{};
    inMessage_ = true;
  } else if (!inMessage_) {
    ++strayBytes;
    return;
  } else if (byte >= 0x80 && byte != kSysexEnd) {
    ++malformed;  // a status byte inside a message breaks it
    inMessage_ = false;
    return;
  }
  current_.bytes.push_back(byte);
  // Each byte's time is kept, and the gap helpers measure from these times.
  current_.times.push_back(t);
  if (byte == kSysexEnd) {
    inMessage_ = false;
    Complete(current_);
  }
}

void SimulatedSampler::Complete(ReceivedMessage& message) {
  // Every completed message is recorded before any check, malformed ones included.
  messages.push_back(message);
  const std::vector<uint8_t>& b = message.bytes;
  if (b.size() < 5 || b[1] != kNonRealtime) {
    ++malformed;
    return;
  }
  // Once a header is held, any message on another channel counts as a channel error, handshakes
  // included.
  if (headerSeen && b[2] != header.channel) ++channelErrors;
  double t = message.times.back();
  switch (b[3]) {
    case kSubIdDumpHeader:
      if (b.size() != 21) {
        ++malformed;
        return;
      }
      TakeHeader(message);
      AnswerHeader(b[2], t);
      return;
    case kSubIdDataPacket:
      // F0 7E channel sub-ID number, 120 data bytes, checksum and F7 make 127 bytes.
      if (b.size() != 127) {
        ++malformed;
        return;
      }
      TakePacket(message);
      // Packets of a dump whose header it did not take are none of its business.
      if (headerSeen) AnswerPacket(static_cast<int>(packets_.size()) - 1, b[2], b[4], t);
      // Called after every packet, answered or not, so open-loop dumps still become whole.
      StoreWholeDump();
      return;
    case kSubIdExtensions:
      TakeExtension(message, t);
      return;
    case kSubIdWait:
    case kSubIdCancel:
    case kSubIdNak:
    case kSubIdAck:
      // Handshake messages of the wrong size are counted but still recorded.
      if (b.size() != 6) ++malformed;
      handshakes.push_back({b[3], b[4]});
      return;
    default:
      ++malformed;
  }
}

void SimulatedSampler::TakeHeader(const ReceivedMessage& message) {
  const std::vector<uint8_t>& b = message.bytes;
  ReceivedHeader received;
  received.channel = b[2];
  received.number = static_cast<uint16_t>(b[4] | (b[5] << 7));
  received.bits = b[6];
  received.period = Seven21(b, 7);
  received.length = Seven21(b, 10);
  received.loopStart = Seven21(b, 13);
  received.loopEnd = Seven21(b, 16);
  received.loopType = b[19];
  BeginDump(received);
}

void SimulatedSampler::BeginDump(const ReceivedHeader& received) {
  // A new header saves the previous dump's samples even if that dump was incomplete. Resetting
  // lastNumber_ to -1 makes the next packet expected as number 0.
  if (headerSeen) earlierDumps.push_back(Samples());
  headerSeen = true;
  header = received;
  packets_.clear();
  arrivals.clear();
  lastNumber_ = -1;
  StoreWholeDump();  // an empty sample is whole with its header
}

// Sub-ID 05: a name transmission or an extended dump header.
void SimulatedSampler::TakeExtension(const ReceivedMessage& message, double t) {
  const std::vector<uint8_t>& b = message.bytes;
  // A name needs at least 10 bytes before parsing. Only kStore keeps it; kRefuse answers with
  // nameReply numbered 0 after nameReplyDelay.
  if (b[4] == kSubId2NameTransmission && b.size() >= 10) {
    const auto number = static_cast<uint16_t>(b[5] | (b[6] << 7));
    std::string name;
    if (!ParseNameTransmission(b, b[2], number, name)) {
      ++malformed;
      return;
    }
    if (names != NameHandling::kStore) {
      ++namesPassedOver;
      if (names == NameHandling::kRefuse) Reply(nameReply, b[2], 0, t + nameReplyDelay);
      return;
    }
    // Only the name fields are set here; a later StoreWholeDump replaces the whole slot and drops
    // the name.
    SampleSlot& slot = slots[number];
    slot.named = true;
    slot.name = name;
    return;
  }
  // Anything else under sub-ID 05 is taken as an extended header.
  SampleHeader parsed;
  if (!ParseExtendedHeader(b, parsed)) {
    ++malformed;
    return;
  }
  // With extended headers off, the header is counted and gets no reply, so the sender sees
  // silence.
  if (!extendedHeaders) {
    ++extendedPassedOver;
    return;
  }
  ReceivedHeader received;
  received.extended = true;
  received.channel = parsed.channel;
  received.number = parsed.number;
  received.bits = parsed.bits;
  received.rate = static_cast<uint32_t>(parsed.rate);
  received.length = static_cast<uint32_t>(parsed.length);
  received.loopStart = static_cast<uint32_t>(parsed.loopStart);
  received.loopEnd = static_cast<uint32_t>(parsed.loopEnd);
  // Loop type and channel count come straight from message bytes 31 and 32.
  received.loopType = b[31];
  received.channels = b[32];
  BeginDump(received);
  AnswerHeader(b[2], t);
}

// A dump is whole once its packets hold its length; a resend of its last packet stores
// it again.
void SimulatedSampler::StoreWholeDump() {
  if (!headerSeen) return;  // packets without a header make no sample
  // At 40 samples per packet and a length of 100: two packets hold 80 (not yet whole), and three
  // hold 120 (stored).
  const uint64_t held = uint64_t{packets_.size()} * SamplesPerPacket(header.bits);
  if (held < header.length) return;
  // A fourth packet would hold 160, and 160 − 40 ≥ 100, so extra packets store nothing. A zero
  // length stores right away with no packets.
  if (!packets_.empty() && held - SamplesPerPacket(header.bits) >= header.length) return;
  SampleSlot& slot = slots[header.number];
  slot = SampleSlot{};
  slot.filled = true;
  slot.header = header;
  slot.samples = Samples();
}

void SimulatedSampler::TakePacket(const ReceivedMessage& message) {
  const std::vector<uint8_t>& b = message.bytes;
  uint8_t number = b[4];
  uint8_t sum = kNonRealtime ^ kSubIdDataPacket ^ b[2] ^ number;
  // The checksum folds in channel, number and the 120 data bytes; a mismatch is counted but the
  // data is still kept.
  for (size_t i = 5; i < 125; ++i) sum ^= b[i];
  if (sum != b[125]) ++checksumErrors;
  // A repeat of the last number overwrites the last packet and raises its arrival count. Any other
  // number must follow mod 128 (127 then 0); a gap is counted but the packet is still appended.
  bool resend = lastNumber_ >= 0 && number == lastNumber_;
  if (!resend && number != (lastNumber_ + 1) % 128) ++sequenceErrors;
  if (!resend) {
    packets_.emplace_back();
    arrivals.push_back(0);
  }
  std::copy(b.begin() + 5, b.begin() + 125, packets_.back().begin());
  ++arrivals.back();
  packetNumbers.push_back(number);
  lastNumber_ = number;
}

void SimulatedSampler::Send(const std::vector<uint8_t>& bytes, double at) {
  // Unlike the sending sampler, there is no pacing: all bytes share one time.
  for (uint8_t byte : bytes) outgoing.push_back({at, byte});
}

void SimulatedSampler::Reply(uint8_t subId, uint8_t channel, uint8_t number, double at) {
  // A nonzero `realtime` byte is placed before, inside and after the reply to test the host's
  // filtering.
  if (realtime != 0) {
    Send({realtime, kSysexStart, realtime, kNonRealtime, channel, subId, realtime, number,
          kSysexEnd, realtime},
         at);
  } else {
    Send({kSysexStart, kNonRealtime, channel, subId, number, kSysexEnd}, at);
  }
}

void SimulatedSampler::AnswerHeader(uint8_t channel, double t) {
  switch (script) {
    case SamplerScript::kSilent:
    case SamplerScript::kCancelOpenLoop:
      return;
    case SamplerScript::kWaitThenSilent:
      // WAIT alone only when targetPacket is negative; otherwise the header gets a plain ACK.
      if (targetPacket < 0) return Reply(kSubIdWait, channel, 0, t);
      break;
    case SamplerScript::kOtherChannelAll:
      // Channel plus one wraps within 0–15, so 15 answers on 0.
      return Reply(kSubIdAck, static_cast<uint8_t>((channel + 1) & 0x0F), 0, t);
    case SamplerScript::kLateHeaderAck:
      return Reply(kSubIdAck, channel, 0, t + pause);
    case SamplerScript::kUnrelatedAtStart:
      // A note, a program change, a general MIDI reset, a universal ACK to all channels
      // and a cut-off message.
      Send({0x90,         0x40,    0x7F,      0xC0, 0x05,      kSysexStart,
            kNonRealtime, 0x7F,    0x09,      0x01, kSysexEnd, kSysexStart,
            kNonRealtime, 0x7F,    kSubIdAck, 0x00, kSysexEnd, kSysexStart,
            kNonRealtime, channel, 0x90,      0x40},
           t);
      break;
    case SamplerScript::kNakHeader:
      return Reply(kSubIdNak, channel, 0, t);
    case SamplerScript::kCancelHeader:
      return Reply(kSubIdCancel, channel, 0, t);
    case SamplerScript::kWaitThenAck:
      Reply(kSubIdWait, channel, 0, t);
      return Reply(kSubIdAck, channel, 0, t + pause);
    // Together with the final ACK, the header gets two ACKs.
    case SamplerScript::kRepeatedAcks:
      Reply(kSubIdAck, channel, 0, t);
      break;
    default:
      break;
  }
  Reply(kSubIdAck, channel, 0, t);
}

void SimulatedSampler::AnswerPacket(int index, uint8_t channel, uint8_t number, double t) {
  // arrivals[index] counts copies of this packet, so `first` is its first arrival. Cases that
  // return skip the closing ACK; cases that break fall through to it.
  bool target = index == targetPacket;
  bool first = arrivals[index] == 1;
  switch (script) {
    case SamplerScript::kSilent:
    case SamplerScript::kNakHeader:
    case SamplerScript::kCancelHeader:
      return;  // open loop (or refused): nobody listens
    case SamplerScript::kWaitThenAck:
      if (target && first) {
        Reply(kSubIdWait, channel, number, t);
        return Reply(kSubIdAck, channel, number, t + pause);
      }
      break;
    case SamplerScript::kNakPacketThrice:
      // Arrivals 1 to 3 of the target are NAKed, and the fourth copy is ACKed.
      if (target && arrivals[index] <= 3) return Reply(kSubIdNak, channel, number, t);
      break;
    case SamplerScript::kCancelPacket:
      if (target) return Reply(kSubIdCancel, channel, number, t);
      break;
    case SamplerScript::kOtherChannel:
      if (target && first)
        return Reply(kSubIdAck, static_cast<uint8_t>((channel + 1) & 0x0F), number, t);
      break;
    case SamplerScript::kStrayByte:
      if (target && first) {
        Send({kTimingClock}, t);
        return Reply(kSubIdAck, channel, number, t);
      }
      break;
    case SamplerScript::kAckOldNumber:
      // Acknowledges the previous number: 0 is answered as 127.
      return Reply(kSubIdAck, channel, static_cast<uint8_t>((number + 127) % 128), t);
    case SamplerScript::kPauseMidReply:
      if (target && first) {
        Send({kSysexStart, kNonRealtime, channel}, t);
        // The ACK is split, with `pause` seconds between its two halves.
        return Send({kSubIdAck, number, kSysexEnd}, t + pause);
      }
      break;
    case SamplerScript::kWaitThenSilent:
      if (target && first) return Reply(kSubIdWait, channel, number, t);
      // From the target on, packets go unanswered.
      if (index >= targetPacket) return;
      break;
    case SamplerScript::kSilentFrom:
      if (index >= targetPacket) return;
      break;
    case SamplerScript::kNakForever:
      if (target) return Reply(kSubIdNak, channel, number, t);
      break;
    case SamplerScript::kOtherChannelAll:
      return Reply(kSubIdAck, static_cast<uint8_t>((channel + 1) & 0x0F), number, t);
    case SamplerScript::kDoubleAck:
      if (target) {
        Reply(kSubIdAck, channel, number, t);
        return Reply(kSubIdAck, channel, number, t);
      }
      // After the target's double ACK, the first copy of the next packet is NAKed.
      if (index == targetPacket + 1 && first) return Reply(kSubIdNak, channel, number, t);
      break;
    case SamplerScript::kLostAck:
      if (target && first) return;
      // The first copy gets nothing; its resend gets a NAK numbered one ahead.
      if (target) return Reply(kSubIdNak, channel, static_cast<uint8_t>((number + 1) % 128), t);
      break;
    case SamplerScript::kCancelOpenLoop:
      if (target) return Reply(kSubIdCancel, channel, number, t);
      return;
    case SamplerScript::kCutByNewStart:
      // A partial ACK, cut by the 0xF0 of the full ACK that follows.
      if (target && first) Send({kSysexStart, kNonRealtime, channel, kSubIdAck}, t);
      break;
    case SamplerScript::kRepeatedAcks:
      if (target && first) {
        // The first copy's data is wiped and NAKed. Every other packet gets two ACKs: this one and
        // the final one.
        packets_[index].fill(0);
        return Reply(kSubIdNak, channel, number, t);
      }
      Reply(kSubIdAck, channel, number, t);
      break;
    case SamplerScript::kAckAll:
    case SamplerScript::kLateHeaderAck:
    case SamplerScript::kUnrelatedAtStart:
      break;
  }
  Reply(kSubIdAck, channel, number, t);
}

std::vector<ReceivedMessage> SimulatedSampler::MessagesWithSubId(uint8_t subId) const {
  std::vector<ReceivedMessage> found;
  for (const ReceivedMessage& m : messages)
    if (m.SubId() == subId) found.push_back(m);
  return found;
}

// Decodes each packet's groups, most significant first, into 16-bit left-justified words. With 3
// groups holding 21 bits, each value shifts right by 5.
std::vector<uint16_t> SimulatedSampler::Samples() const {
  std::vector<uint16_t> words;
  int b = SdsBytesPerSample(header.bits);
  int bitsHeld = 7 * b;
  for (const auto& packet : packets_) {
    for (int at = 0; at + b <= 120; at += b) {
      uint32_t v = 0;
      for (int g = 0; g < b; ++g) v = (v << 7) | packet[at + g];
      // The groups hold the word left-justified.
      uint32_t word = bitsHeld >= 16 ? v >> (bitsHeld - 16) : v << (16 - bitsHeld);
      words.push_back(static_cast<uint16_t>(word));
    }
  }
  // Every group slot of the 120 bytes is decoded, so padding is cut off at the header's length.
  if (words.size() > header.length) words.resize(header.length);
  return words;
}

std::vector<double> SimulatedSampler::GapsAfterStart() const {
  std::vector<double> gaps;
  for (const ReceivedMessage& m : messages)
    if ((m.SubId() == kSubIdDumpHeader || m.SubId() == kSubIdDataPacket) && m.times.size() > 1)
      gaps.push_back(m.times[1] - m.times[0]);
  return gaps;
}

// Gap from the end of one dump message to the start of the next one; any other message in between
// breaks the chain.
std::vector<double> SimulatedSampler::GapsAfterEnd() const {
  std::vector<double> gaps;
  const ReceivedMessage* previous = nullptr;
  for (const ReceivedMessage& m : messages) {
    bool dump = m.SubId() == kSubIdDumpHeader || m.SubId() == kSubIdDataPacket;
    if (dump && previous) gaps.push_back(m.times.front() - previous->times.back());
    previous = dump ? &m : nullptr;
  }
  return gaps;
}

// The dump counts as closed when the last two handshakes are ACK then CANCEL.
bool SimulatedSampler::Closed() const {
  size_t n = handshakes.size();
  return n >= 2 && handshakes[n - 2].first == kSubIdAck && handshakes[n - 1].first == kSubIdCancel;
}

// ---------------------------------------------------------------- FakeMidiPort

bool FakeMidiPort::ByteDue() const {
  return !incoming_.empty() && incoming_.front().due <= clock_.now + 1e-9;
}

void FakeMidiPort::Idle(bool idle) {
  // The clock only moves on the second idle poll in a row.
  if (idle && lastWasIdle_) clock_.now += idleTick;
  lastWasIdle_ = idle;
}

uint8_t FakeMidiPort::ReadPort(uint16_t address) {
  // Once vanishAt passes, `absent` stays set, and every read returns 0xFF.
  if (clock_.now >= vanishAt) absent = true;
  uint8_t value = 0xFF;
  if (absent) {
  } else if (address == static_cast<uint16_t>(base + 1)) {
    bool readable = ackPending_ || ByteDue();
    if (!readable && lastWasIdle_) {
      Idle(true);
      readable = ackPending_ || ByteDue();
    }
    // Bit 6 reports busy while busyStatusReads lasts, one status read each. Bit 7 set means
    // nothing to read.
    bool busy = busyStatusReads > 0;
    if (busy) --busyStatusReads;
    value = static_cast<uint8_t>((busy ? 0x40 : 0) | (readable ? 0 : 0x80));
    lastWasIdle_ = !readable;
  } else if (address == base) {
    if (ackPending_) {
      ackPending_ = false;
      value = 0xFE;
      lastWasIdle_ = false;
    } else if (ByteDue()) {
      value = incoming_.front().byte;
      incoming_.pop_front();
      lastWasIdle_ = false;
    } else {
      Idle(true);
    }
  }
  if (keepEvents) events.push_back({Event::kRead, address, value, clock_.now});
  return value;
}

void FakeMidiPort::WritePort(uint16_t address, uint8_t value) {
  if (clock_.now >= vanishAt) absent = true;
  // Writes are logged even while the port is absent.
  if (keepEvents) events.push_back({Event::kWrite, address, value, clock_.now});
  lastWasIdle_ = false;
  if (absent) return;
  if (address == static_cast<uint16_t>(base + 1)) {
    commands.push_back(value);
    if (acknowledges) ackPending_ = true;
  } else if (address == base) {
    sent.push_back(value);
    sentTimes.push_back(clock_.now);
    if (sampler_) {
      sampler_->Receive(value, clock_.now);
      // Replies move over right after each byte, keeping their own due times, so they can be read
      // back at once unless delayed.
      TakeReplies();
    }
  }
}

size_t FakeMidiPort::WriteBlock(uint16_t address, const uint8_t* bytes, size_t n) {
  // Returns 0 to decline a block. An accepted block is written byte by byte, all at one clock
  // time.
  if (!blockWrites || busyStatusReads > 0 || Absent() || address != base) return 0;
  for (size_t i = 0; i < n; ++i) WritePort(address, bytes[i]);
  return n;
}

void FakeMidiPort::DisableInterrupts() {
  // Interrupt changes are logged whatever keepEvents says.
  events.push_back({Event::kDisable, 0, 0, clock_.now});
  interruptsEnabled = false;
}

void FakeMidiPort::EnableInterrupts() {
  events.push_back({Event::kEnable, 0, 0, clock_.now});
  interruptsEnabled = true;
}

void FakeMidiPort::Deliver(const std::vector<uint8_t>& bytes, double delay) {
  for (uint8_t byte : bytes) incoming_.push_back({clock_.now + delay, byte});
}

void FakeMidiPort::TakeReplies() {
  while (!sampler_->outgoing.empty()) {
    incoming_.push_back(sampler_->outgoing.front());
    sampler_->outgoing.pop_front();
  }
}

}  // namespace kwm::test
