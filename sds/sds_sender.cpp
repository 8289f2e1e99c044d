#include "sds/sds_sender.hpp"

#include <algorithm>

#include "sds/handshake_reply.hpp"
#include "sds/sample_name.hpp"

namespace kwm {
namespace {

constexpr uint32_t kPacketNumbers = 128;

}  // namespace

std::span<const uint8_t> SdsSender::Begin(const SampleHeader& header, uint8_t channel,
                                          uint16_t number, DumpHeaderKind kind) {
  channel_ = channel;
  number_ = number;
  if (kind == DumpHeaderKind::kExtended) {
    Keep(ComposeExtendedHeader(header, channel_, number));
  } else {
    BuildSdsDumpHeader(message_, header, channel_, number);
  }
  figures_ = TransferFigures{};
  packetsSent_ = 0;
  current_ = 0;
  header_ = true;
  name_ = false;
  handshake_ = false;
  waiting_ = false;
  sends_ = 1;
  failure_ = kOk;
  phase_ = SendPhase::kSending;
  return {message_.bytes, message_.used};
}

std::span<const uint8_t> SdsSender::Packet(const SampleHeader& header, const SampleBlock& samples,
                                           uint32_t k) {
  BuildSdsDataPacket(message_, header, samples, k, channel_);
  current_ = k;
  header_ = false;
  name_ = false;
  waiting_ = false;
  sends_ = 1;
  phase_ = SendPhase::kSending;
  return {message_.bytes, message_.used};
}

std::span<const uint8_t> SdsSender::Name(std::string_view name) {
  if (phase_ != SendPhase::kReady) return {};
  Keep(ComposeNameTransmission(channel_, number_, name).View());
  header_ = false;
  name_ = true;
  phase_ = SendPhase::kSending;
  return {message_.bytes, message_.used};
}

void SdsSender::Sent(double now) {
  if (phase_ != SendPhase::kSending) return;
  sentAt_ = now;
  if (name_) {
    deadline_ = now + kNameLimit;
    phase_ = SendPhase::kAwaiting;
    return;
  }
  if (header_) {
    deadline_ = now + kHeaderLimit;
    phase_ = SendPhase::kAwaiting;
    return;
  }
  if (packetsSent_ <= current_) packetsSent_ = current_ + 1;
  if (!handshake_) {
    phase_ = SendPhase::kReady;  // open loop: nothing to wait for
    return;
  }
  deadline_ = now + kPacketLimit;
  phase_ = SendPhase::kAwaiting;
}

SendStep SdsSender::Take(std::span<const uint8_t> message, double now) {
  if (phase_ == SendPhase::kIdle || phase_ == SendPhase::kFailed) return {};
  // A reply that completes after the limit comes too late for the message awaited.
  SendStep step = Tick(now);
  if (!step.send.empty() || phase_ == SendPhase::kFailed) return step;
  HandshakeReply reply;
  if (!ParseHandshakeReply(message, channel_, reply)) return {};
  if (phase_ != SendPhase::kAwaiting) return TakeUnawaited(reply.subId);
  if (name_) {
    phase_ = SendPhase::kIdle;  // the sampler's word on the name: passed over
    return {};
  }
  return header_ ? TakeHeaderAnswer(reply.subId, now)
                 : TakePacketAnswer(reply.subId, reply.number, now);
}

SendStep SdsSender::Tick(double now) {
  if (phase_ != SendPhase::kAwaiting || now < deadline_) return {};
  if (name_) {
    phase_ = SendPhase::kIdle;  // no answer to the name: none was due
    return {};
  }
  if (header_) {
    if (waiting_) return GiveUp(kNoAnswer);
    handshake_ = false;
    figures_.openLoop = OpenLoopReason::kNoAnswer;
    phase_ = SendPhase::kReady;
    return {};
  }
  if (waiting_ || sends_ == kMostSends) return GiveUp(kNoAnswer);
  return Resend();
}

std::span<const uint8_t> SdsSender::Cancel() {
  phase_ = SendPhase::kFailed;
  failure_ = kMidiAbort;
  return HandshakeMessage(kSubIdCancel, packetsSent_ > 0 ? packetsSent_ - 1 : 0);
}

SendStep SdsSender::TakeHeaderAnswer(uint8_t subId, double now) {
  NoteReplyTime(now);
  switch (subId) {
    case kSubIdCancel:
      return Fail(kHeaderRefused);
    case kSubIdWait:
      waiting_ = true;
      deadline_ = now + kWaitLimit;
      return {};
    case kSubIdAck:
      handshake_ = true;
      break;
    default:  // NAK
      handshake_ = false;
      figures_.openLoop = OpenLoopReason::kNak;
      break;
  }
  phase_ = SendPhase::kReady;
  return {};
}

SendStep SdsSender::TakePacketAnswer(uint8_t subId, uint8_t number, double now) {
  const auto own = static_cast<uint8_t>(current_ % kPacketNumbers);
  const auto next = static_cast<uint8_t>((current_ + 1) % kPacketNumbers);
  if (subId == kSubIdCancel) return Fail(kDumpCancelled);
  if (subId == kSubIdWait) {
    waiting_ = true;
    deadline_ = now + kWaitLimit;
    return {};
  }
  // Answers that name another packet are late ones for earlier packets: passed over. A
  // NAK of the next one says this one arrived and its ACK was lost.
  const bool arrived =
      (subId == kSubIdAck && number == own) || (subId == kSubIdNak && number == next);
  if (arrived) {
    NoteReplyTime(now);
    phase_ = SendPhase::kReady;
    return {};
  }
  if (subId == kSubIdNak && number == own) {
    NoteReplyTime(now);
    return sends_ == kMostSends ? GiveUp(kPacketRejected) : Resend();
  }
  return {};
}

// Replies while nothing is awaited came before the message they would answer. Only a
// CANCEL counts, and an open-loop dump's late ACK of the header, which turns it closed
// loop from the next packet.
SendStep SdsSender::TakeUnawaited(uint8_t subId) {
  if (subId == kSubIdCancel) return Fail(kDumpCancelled);
  if (subId == kSubIdAck && phase_ == SendPhase::kReady && !handshake_) {
    handshake_ = true;
    figures_.lateAnswer = true;
    figures_.closedFromPacket = packetsSent_;
  }
  return {};
}

SendStep SdsSender::Resend() {
  ++sends_;
  ++figures_.resends;
  waiting_ = false;
  phase_ = SendPhase::kSending;
  return {{message_.bytes, message_.used}, true};
}

// The sampler stopped answering: it gets a CANCEL for the message waited on, so that it
// stops waiting too.
SendStep SdsSender::GiveUp(ErrorCode code) {
  Fail(code);
  return {HandshakeMessage(kSubIdCancel, current_), false};
}

SendStep SdsSender::Fail(ErrorCode code) {
  phase_ = SendPhase::kFailed;
  failure_ = code;
  return {};
}

void SdsSender::NoteReplyTime(double now) {
  const double took = now - sentAt_;
  if (took > figures_.slowestReply) figures_.slowestReply = took;
}

void SdsSender::Keep(std::span<const uint8_t> message) {
  ResetBuffer(message_);
  PutBytes(message_, message.data(), static_cast<uint16_t>(message.size()));
}

std::span<const uint8_t> SdsSender::HandshakeMessage(uint8_t subId, uint32_t k) {
  const auto message = SdsHandshake(channel_, subId, static_cast<uint8_t>(k % kPacketNumbers));
  std::copy(message.begin(), message.end(), reply_);
  return {reply_, kHandshakeSize};
}

}  // namespace kwm
