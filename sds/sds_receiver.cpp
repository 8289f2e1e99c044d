#include "sds/sds_receiver.hpp"

#include <algorithm>
#include <cstring>

#include "formats/sds_layout.hpp"
#include "sds/extended_header.hpp"
#include "sds/handshake.hpp"

namespace kwm {
namespace {

constexpr uint8_t kPacketNumbers = 128;

}  // namespace

SdsReceiver::SdsReceiver(const ReceiveSettings& settings) : settings_(settings) {
  InitSampleHeader(header_);
}

std::span<const uint8_t> SdsReceiver::Start(double now) {
  if (settings_.listen) return {};
  deadline_ = now + kHeaderLimit;
  deadlineOn_ = true;
  reply_[0] = kSysexStart;
  reply_[1] = kNonRealtime;
  reply_[2] = settings_.channel;
  reply_[3] = kSubIdDumpRequest;
  reply_[4] = static_cast<uint8_t>(settings_.number & 0x7F);
  reply_[5] = static_cast<uint8_t>((settings_.number >> 7) & 0x7F);
  reply_[6] = kSysexEnd;
  return {reply_, kRequestSize};
}

ReceiveStep SdsReceiver::Take(std::span<const uint8_t> message, double now) {
  if (Finished()) return {};
  // Only non-real-time messages on our channel concern the dump; a message too short to
  // hold a sub-ID is nothing.
  if (message.size() < 5 || message[0] != kSysexStart || message[1] != kNonRealtime ||
      message[2] != settings_.channel || message.back() != kSysexEnd) {
    return Tick(now);
  }
  const uint8_t subId = message[3];
  // A CANCEL ends the dump at once; one that comes while listening, before any dump has
  // started, belongs to something else.
  if (subId == kSubIdCancel && !(settings_.listen && state_ == State::kAwaitingHeader)) {
    return Fail(ReceiveFailure::kCancelled);
  }
  if (state_ == State::kAwaitingHeader && subId == kSubIdDumpHeader) {
    return TakeHeader(message, now);
  }
  if (state_ == State::kAwaitingHeader && IsExtendedHeader(message)) {
    return TakeExtendedHeader(message, now);
  }
  if (state_ == State::kReceiving && subId == kSubIdDataPacket) return TakePacket(message, now);
  if (state_ == State::kReceiving && subId == kSubIdDumpHeader && packetsStored_ == 0) {
    // The sampler did not hear our ACK of the header and sent it again: answer again.
    ReceiveStep step = Tick(now);
    if (!Finished()) step.reply = Handshake(kSubIdAck, 0);
    return step;
  }
  return Tick(now);
}

ReceiveStep SdsReceiver::Tick(double now) {
  if (Finished() || !deadlineOn_ || now < deadline_) return {};
  if (state_ == State::kAwaitingHeader) return Fail(ReceiveFailure::kNoHeader);
  // The sampler may still be sending: tell it the dump is over.
  ReceiveStep step = Fail(ReceiveFailure::kStalled);
  step.reply = Handshake(kSubIdCancel, expected_);
  return step;
}

std::span<const uint8_t> SdsReceiver::Cancel() {
  const bool beforeHeader = state_ == State::kAwaitingHeader;
  const bool over = Finished();
  state_ = State::kFailed;
  if (over || (beforeHeader && settings_.listen)) return {};
  return Handshake(kSubIdCancel, beforeHeader ? 0 : expected_);
}

ReceiveStep SdsReceiver::TakeHeader(std::span<const uint8_t> m, double now) {
  if (m.size() != kDumpHeaderSize) return Tick(now);
  InitSampleHeader(header_);
  ParseSdsDumpHeader(m.first<kDumpHeaderSize>(), header_);
  return AcceptHeader(true, now);
}

// The extended header states what a standard one cannot: a longer sample, a rate with a
// fraction. Its data packets are those of a standard dump.
ReceiveStep SdsReceiver::TakeExtendedHeader(std::span<const uint8_t> m, double now) {
  InitSampleHeader(header_);
  const bool storable = ParseExtendedHeader(m, header_) && header_.channels == 1;
  return AcceptHeader(storable, now);
}

ReceiveStep SdsReceiver::AcceptHeader(bool storable, double now) {
  if (!storable || header_.bits < 1 || header_.bits > kMaxSdsBits || header_.length == 0) {
    ReceiveStep step = Fail(ReceiveFailure::kUnstorableHeader);
    step.reply = Handshake(kSubIdCancel, 0);
    return step;
  }
  state_ = State::kReceiving;
  headerTaken_ = true;
  expected_ = 0;
  lastStored_ = -1;
  deadline_ = now + kPacketLimit;
  deadlineOn_ = true;
  ReceiveStep step;
  step.headerTaken = true;
  step.reply = Handshake(kSubIdAck, 0);
  return step;
}

ReceiveStep SdsReceiver::TakePacket(std::span<const uint8_t> m, double now) {
  const uint8_t number = m[4];
  if (number == lastStored_ && number != expected_) {
    // The sampler did not hear our ACK and sent the packet again: it is stored already.
    ReceiveStep step;
    step.reply = Handshake(kSubIdAck, number);
    return step;
  }
  if (number != expected_) return Tick(now);
  const bool whole = m.size() == kDataPacketSize;
  PacketData data;
  data.count = kPacketDataSize;
  if (whole) std::memcpy(data.bytes, m.data() + 5, kPacketDataSize);
  if (!whole || PacketChecksum(data, settings_.channel, number) != m[kDataPacketSize - 2]) {
    ++naksSent_;
    ReceiveStep step = Tick(now);
    if (Finished()) return step;
    step.reply = Handshake(kSubIdNak, number);
    return step;
  }

  DecodePacketData(data, header_.bits, block_);
  block_.signedData = 0;
  const int32_t remaining = header_.length - samplesReceived_;
  if (block_.count > remaining) block_.count = static_cast<uint16_t>(remaining);
  samplesReceived_ += block_.count;
  ++packetsStored_;
  lastStored_ = number;
  expected_ = static_cast<uint8_t>((number + 1) % kPacketNumbers);
  deadline_ = now + kPacketLimit;

  ReceiveStep step;
  step.samples = block_.count;
  step.reply = Handshake(kSubIdAck, number);
  if (samplesReceived_ >= header_.length) {
    state_ = State::kComplete;
    step.complete = true;
  }
  return step;
}

ReceiveStep SdsReceiver::Fail(ReceiveFailure failure) {
  state_ = State::kFailed;
  ReceiveStep step;
  step.failure = failure;
  return step;
}

std::span<const uint8_t> SdsReceiver::Handshake(uint8_t subId, uint8_t packetNumber) {
  const auto message = SdsHandshake(settings_.channel, subId, packetNumber);
  std::copy(message.begin(), message.end(), reply_);
  return {reply_, kHandshakeSize};
}

}  // namespace kwm
