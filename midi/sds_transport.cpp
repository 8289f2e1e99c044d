#include "midi/sds_transport.hpp"

namespace kwm {

namespace {

constexpr uint16_t kHandshakeMessageDelay = 50;

}  // namespace

uint8_t MidiTransport::ChannelByte() const {
  return static_cast<uint8_t>(sds.transportChannel & 0xFF);
}

ErrorCode MidiTransport::SendHandshake(uint8_t subId, uint32_t k) {
  return SendSdsMessage(SdsHandshake(ChannelByte(), subId, static_cast<uint8_t>(k % 128)));
}

ErrorCode MidiErrorCode(int32_t portResult, ErrorCode fallback) {
  if (portResult == MidiAborted || portResult == MidiInterrupted) return kMidiAbort;
  if (portResult == MidiTimedOut) return kMidiTimeout;
  return fallback;
}

ErrorCode MidiTransport::OpenSdsTransport(uint16_t channel, uint16_t number) {
  sds.transportChannel = channel;
  sds.transportNumber = number;
  while (port.MidiCanRead()) port.Ports().ReadPort(port.state.dataPort);
  ErrorCode result = kOk;
  int16_t r = port.ResetMidi();
  if (r < 0) {
    result = MidiErrorCode(r, kCantSendMidi);
  } else {
    r = port.EnterUartMode();
    if (r < 0) result = MidiErrorCode(r, kCantSendMidi);
  }
  port.state.escapeOn = false;
  return result;
}

ErrorCode MidiTransport::SendSdsMessage(const FieldBuffer& buffer) {
  return SendSdsMessage(std::span<const uint8_t>(buffer.bytes, buffer.used));
}

ErrorCode MidiTransport::SendSdsMessage(std::span<const uint8_t> message) {
  int32_t r = port.SendMidiBytes(message.data(), static_cast<uint16_t>(message.size()));
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  return kOk;
}

ErrorCode MidiTransport::SendSdsAck(uint32_t k) {
  return SendHandshake(kSubIdAck, k);
}

ErrorCode MidiTransport::SendSdsCancel(uint32_t k) {
  return SendHandshake(kSubIdCancel, k);
}

int16_t MidiTransport::AwaitHandshakeReply(double deadline, HandshakeReply& reply) {
  for (;;) {
    int16_t byte = port.ReceiveMidiByteBy(deadline);
    if (byte < 0) return byte;
    if (sds.input.Feed(static_cast<uint8_t>(byte)) &&
        ParseHandshakeReply(sds.input.Message(), ChannelByte(), reply))
      return 0;
  }
}

bool MidiTransport::TakeWaitingHandshakeReply(HandshakeReply& reply) {
  for (;;) {
    int16_t byte = port.TakeWaitingMidiByte();
    if (byte < 0) return false;
    if (sds.input.Feed(static_cast<uint8_t>(byte)) &&
        ParseHandshakeReply(sds.input.Message(), ChannelByte(), reply))
      return true;
  }
}

void MidiTransport::NoteReplyTime(double sentAt) {
  double took = port.ClockSeconds() - sentAt;
  if (took > sds.figures.slowestReply) sds.figures.slowestReply = took;
}

// The sampler stopped answering: it gets a CANCEL for the message waited on, so that it
// stops waiting too; the name says which wait ended.
ErrorCode MidiTransport::GiveUp(ErrorCode code, uint32_t k) {
  ErrorCode e = SendSdsCancel(k);
  return e != kOk ? e : code;
}

// Open loop: the answers received while packets went out, taken without waiting.
ErrorCode MidiTransport::CheckOpenLoopAnswers(uint32_t k) {
  HandshakeReply reply;
  while (TakeWaitingHandshakeReply(reply)) {
    if (reply.subId == kSubIdCancel) return kDumpCancelled;
    if (reply.subId == kSubIdAck && !sds.handshake) {
      sds.handshake = true;
      sds.figures.lateAnswer = true;
      sds.figures.closedFromPacket = k;
    }
  }
  return kOk;
}

// The header's ACK and packet 0's both carry number 0, and so may a repeated ACK of the
// last dump's last packet: a reply that began to arrive before a message went out is no
// answer to it. Whatever was received is passed over, a partly arrived message included;
// only a CANCEL still ends the transfer.
ErrorCode MidiTransport::DiscardEarlierReplies() {
  HandshakeReply reply;
  while (TakeWaitingHandshakeReply(reply)) {
    if (reply.subId == kSubIdCancel) return kDumpCancelled;
  }
  sds.input.Reset();
  return kOk;
}

ErrorCode MidiTransport::SendPacketBytes(const FieldBuffer& packet, uint32_t k) {
  const ErrorCode e = SendSdsMessage(packet);
  if (e == kOk && sds.packetsSent <= k) sds.packetsSent = k + 1;
  return e;
}

ErrorCode MidiTransport::SendClosedLoop(const FieldBuffer& packet, uint32_t k) {
  const uint8_t number = static_cast<uint8_t>(k % 128);
  const uint8_t next = static_cast<uint8_t>((k + 1) % 128);
  for (int send = 1;; ++send) {
    ErrorCode e = DiscardEarlierReplies();
    if (e != kOk) return e;
    port.state.messageDelay = 0;  // the answer paces the packets
    e = SendPacketBytes(packet, k);
    port.state.messageDelay = kHandshakeMessageDelay;
    if (e != kOk) return e;
    const double sentAt = port.ClockSeconds();
    double deadline = sentAt + kPacketAnswerLimit;
    bool waiting = false;  // the sampler asked for time: no resend, silence ends the dump
    bool resend = false;
    while (!resend) {
      HandshakeReply reply;
      int16_t r = AwaitHandshakeReply(deadline, reply);
      if (r == MidiTimedOut && !port.Ports().Absent()) {
        if (waiting || send == kMostPacketSends) return GiveUp(kNoAnswer, k);
        resend = true;
        continue;
      }
      if (r < 0) return MidiErrorCode(r, kCantReceiveMidi);  // also a device that is gone
      if (reply.subId == kSubIdCancel) return kDumpCancelled;
      if (reply.subId == kSubIdWait) {
        waiting = true;
        deadline = port.ClockSeconds() + kWaitAnswerLimit;
        continue;
      }
      // Answers that name another packet are late ones for earlier packets: passed over.
      if (reply.subId == kSubIdAck && reply.number == number) {
        NoteReplyTime(sentAt);
        return kOk;
      }
      if (reply.subId == kSubIdNak && reply.number == next) {
        NoteReplyTime(sentAt);  // its ACK was lost; the sampler wants the next packet
        return kOk;
      }
      if (reply.subId == kSubIdNak && reply.number == number) {
        NoteReplyTime(sentAt);
        if (send == kMostPacketSends) return GiveUp(kPacketRejected, k);
        resend = true;
      }
    }
    ++sds.figures.resends;
  }
}

ErrorCode MidiTransport::SendSdsDumpHeader(const SampleHeader& header) {
  FieldBuffer message;
  BuildSdsDumpHeader(message, header, ChannelByte(), sds.transportNumber);
  sds.figures = TransferFigures{};
  sds.packetsSent = 0;
  ErrorCode e = DiscardEarlierReplies();
  if (e != kOk) return e;
  e = SendSdsMessage(message);
  if (e != kOk) return e;
  const double sentAt = port.ClockSeconds();
  double deadline = sentAt + kHeaderAnswerLimit;
  bool waiting = false;
  for (;;) {
    HandshakeReply reply;
    int16_t r = AwaitHandshakeReply(deadline, reply);
    if (r == MidiTimedOut && !port.Ports().Absent()) {
      if (waiting) return GiveUp(kNoAnswer, 0);
      sds.handshake = false;
      sds.figures.openLoop = OpenLoopReason::kNoAnswer;
      return kOk;
    }
    if (r < 0) return MidiErrorCode(r, kCantReceiveMidi);  // also a device that is gone
    NoteReplyTime(sentAt);
    switch (reply.subId) {
      case kSubIdCancel:
        return kHeaderRefused;
      case kSubIdWait:
        waiting = true;
        deadline = port.ClockSeconds() + kWaitAnswerLimit;
        break;
      case kSubIdAck:
        sds.handshake = true;
        return kOk;
      default:  // NAK
        sds.handshake = false;
        sds.figures.openLoop = OpenLoopReason::kNak;
        return kOk;
    }
  }
}

ErrorCode MidiTransport::SendSdsPacket(const SampleHeader& header, const SampleBlock& samples,
                                       uint32_t k) {
  FieldBuffer packet;  // kept whole, ready for a resend
  BuildSdsDataPacket(packet, header, samples, k, ChannelByte());
  if (!sds.handshake) {
    ErrorCode e = CheckOpenLoopAnswers(k);
    if (e != kOk) return e;
  }
  if (sds.handshake) return SendClosedLoop(packet, k);
  return SendPacketBytes(packet, k);
}

ErrorCode MidiTransport::SendSdsPackets(SdsPacketWriter& writer, const SampleBlock& block) {
  const auto packetSender = [this](const SampleHeader& header, const SampleBlock& samples,
                                   uint32_t k) { return SendSdsPacket(header, samples, k); };
  return FeedSdsPacketWriter(writer, block, packetSender);
}

ErrorCode MidiTransport::FlushSdsPackets(SdsPacketWriter& writer) {
  if (writer.pending.count == 0) return kOk;
  const auto packetSender = [this](const SampleHeader& header, const SampleBlock& samples,
                                   uint32_t k) { return SendSdsPacket(header, samples, k); };
  return FlushSdsPacketWriterWith(writer, packetSender);
}

ErrorCode MidiTransport::CloseSdsTransport() {
  ErrorCode e = SendSdsAck(sds.closingPacket);
  if (e != kOk) return e;
  e = SendSdsCancel(sds.closingPacket);
  if (e != kOk) return e;
  int16_t r = port.LeaveUartMode();
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  r = port.ResetMidi();
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  return kOk;
}

}  // namespace kwm
