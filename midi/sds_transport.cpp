#include "midi/sds_transport.hpp"

#include "midi/port_driver.hpp"
#include "platform/port_io.hpp"

namespace kwm {

SdsTransportState sdsTransport;

namespace {

constexpr uint16_t kHandshakeMessageDelay = 50;

uint8_t ChannelByte() {
  return static_cast<uint8_t>(sdsTransport.transportChannel & 0xFF);
}

ErrorCode SendHandshake(uint8_t subId, uint32_t k) {
  FieldBuffer buffer;
  ResetBuffer(buffer);
  PutByte(buffer, kSysexStart);
  PutByte(buffer, kNonRealtime);
  PutByte(buffer, ChannelByte());
  PutByte(buffer, subId);
  PutByte(buffer, static_cast<uint8_t>(k % 128));
  PutByte(buffer, kSysexEnd);
  return SendSdsMessage(buffer);
}

}  // namespace

void InitSdsTransport() {
  sdsTransport.handshake = false;
}

ErrorCode MidiErrorCode(int32_t portResult, ErrorCode fallback) {
  if (portResult == MidiAborted || portResult == MidiInterrupted) return kMidiAbort;
  if (portResult == MidiTimedOut) return kMidiTimeout;
  return fallback;
}

ErrorCode OpenSdsTransport(uint16_t channel, uint16_t number) {
  sdsTransport.transportChannel = channel;
  sdsTransport.transportNumber = number;
  while (MidiCanRead()) platform::ThePorts().ReadPort(midiPort.dataPort);
  ErrorCode result = kOk;
  int16_t r = ResetMidi();
  if (r < 0) {
    result = MidiErrorCode(r, kCantSendMidi);
  } else {
    r = EnterUartMode();
    if (r < 0) result = MidiErrorCode(r, kCantSendMidi);
  }
  midiPort.escapeOn = false;
  return result;
}

ErrorCode SendSdsMessage(const FieldBuffer& buffer) {
  int32_t r = SendMidiBytes(buffer.bytes, buffer.used);
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  return kOk;
}

ErrorCode SendSdsAck(uint32_t k) {
  return SendHandshake(kSubIdAck, k);
}

ErrorCode SendSdsCancel(uint32_t k) {
  return SendHandshake(kSubIdCancel, k);
}

int16_t AwaitHandshakeReply(double deadline, HandshakeReply& reply) {
  for (;;) {
    int16_t byte = ReceiveMidiByteBy(deadline);
    if (byte < 0) return byte;
    if (sdsTransport.input.Feed(static_cast<uint8_t>(byte)) &&
        ParseHandshakeReply(sdsTransport.input.Message(), ChannelByte(), reply))
      return 0;
  }
}

bool TakeWaitingHandshakeReply(HandshakeReply& reply) {
  for (;;) {
    int16_t byte = TakeWaitingMidiByte();
    if (byte < 0) return false;
    if (sdsTransport.input.Feed(static_cast<uint8_t>(byte)) &&
        ParseHandshakeReply(sdsTransport.input.Message(), ChannelByte(), reply))
      return true;
  }
}

namespace {

void NoteReplyTime(double sentAt) {
  double took = ClockSeconds() - sentAt;
  if (took > sdsTransport.figures.slowestReply) sdsTransport.figures.slowestReply = took;
}

// The sampler stopped answering: it gets a CANCEL for the message waited on, so that it
// stops waiting too; the name says which wait ended.
ErrorCode GiveUp(ErrorCode code, uint32_t k) {
  ErrorCode e = SendSdsCancel(k);
  return e != kOk ? e : code;
}

// A wait that ended without an answer: the device is gone (40), or the time is up.
ErrorCode WaitEnded(int16_t result) {
  if (result == MidiTimedOut && platform::ThePorts().Absent()) return kMidiTimeout;
  return MidiErrorCode(result, kCantReceiveMidi);
}

// Open loop: the answers received while packets went out, taken without waiting.
ErrorCode CheckOpenLoopAnswers(uint32_t k) {
  HandshakeReply reply;
  while (TakeWaitingHandshakeReply(reply)) {
    if (reply.subId == kSubIdCancel) return kDumpCancelled;
    if (reply.subId == kSubIdAck && !sdsTransport.handshake) {
      sdsTransport.handshake = true;
      sdsTransport.figures.lateAnswer = true;
      sdsTransport.figures.closedFromPacket = k;
    }
  }
  return kOk;
}

ErrorCode SendClosedLoop(const FieldBuffer& packet, uint32_t k) {
  const uint8_t number = static_cast<uint8_t>(k % 128);
  const uint8_t next = static_cast<uint8_t>((k + 1) % 128);
  for (int send = 1;; ++send) {
    midiPort.messageDelay = 0;  // the answer paces the packets
    ErrorCode e = SendSdsMessage(packet);
    midiPort.messageDelay = kHandshakeMessageDelay;
    if (e != kOk) return e;
    const double sentAt = ClockSeconds();
    double deadline = sentAt + kPacketAnswerLimit;
    bool waiting = false;  // the sampler asked for time: no resend, silence ends the dump
    bool resend = false;
    while (!resend) {
      HandshakeReply reply;
      int16_t r = AwaitHandshakeReply(deadline, reply);
      if (r == MidiTimedOut && !platform::ThePorts().Absent()) {
        if (waiting || send == kMostPacketSends) return GiveUp(kNoAnswer, k);
        resend = true;
        continue;
      }
      if (r < 0) return WaitEnded(r);
      if (reply.subId == kSubIdCancel) return kDumpCancelled;
      if (reply.subId == kSubIdWait) {
        waiting = true;
        deadline = ClockSeconds() + kWaitAnswerLimit;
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
    ++sdsTransport.figures.resends;
  }
}

}  // namespace

ErrorCode SendSdsDumpHeader(const SampleHeader& header) {
  FieldBuffer message;
  BuildSdsDumpHeader(message, header, ChannelByte(), sdsTransport.transportNumber);
  sdsTransport.figures = TransferFigures{};
  sdsTransport.input.Reset();
  ErrorCode e = SendSdsMessage(message);
  if (e != kOk) return e;
  const double sentAt = ClockSeconds();
  double deadline = sentAt + kHeaderAnswerLimit;
  bool waiting = false;
  for (;;) {
    HandshakeReply reply;
    int16_t r = AwaitHandshakeReply(deadline, reply);
    if (r == MidiTimedOut && !platform::ThePorts().Absent()) {
      if (waiting) return GiveUp(kNoAnswer, 0);
      sdsTransport.handshake = false;
      sdsTransport.figures.openLoop = OpenLoopReason::kNoAnswer;
      return kOk;
    }
    if (r < 0) return WaitEnded(r);
    NoteReplyTime(sentAt);
    switch (reply.subId) {
      case kSubIdCancel:
        return kHeaderRefused;
      case kSubIdWait:
        waiting = true;
        deadline = ClockSeconds() + kWaitAnswerLimit;
        break;
      case kSubIdAck:
        sdsTransport.handshake = true;
        return kOk;
      default:  // NAK
        sdsTransport.handshake = false;
        sdsTransport.figures.openLoop = OpenLoopReason::kNak;
        return kOk;
    }
  }
}

ErrorCode SendSdsPacket(const SampleHeader& header, const SampleBlock& samples, uint32_t k) {
  FieldBuffer packet;  // kept whole, ready for a resend
  BuildSdsDataPacket(packet, header, samples, k, ChannelByte());
  if (!sdsTransport.handshake) {
    ErrorCode e = CheckOpenLoopAnswers(k);
    if (e != kOk) return e;
  }
  if (sdsTransport.handshake) return SendClosedLoop(packet, k);
  return SendSdsMessage(packet);
}

ErrorCode SendSdsPackets(SdsPacketWriter& writer, const SampleBlock& block) {
  return FeedSdsPacketWriter(writer, block, SendSdsPacket);
}

ErrorCode FlushSdsPackets(SdsPacketWriter& writer) {
  if (writer.pending.count == 0) return kOk;
  return FlushSdsPacketWriterWith(writer, SendSdsPacket);
}

ErrorCode CloseSdsTransport() {
  ErrorCode e = SendSdsAck(sdsTransport.closingPacket);
  if (e != kOk) return e;
  e = SendSdsCancel(sdsTransport.closingPacket);
  if (e != kOk) return e;
  int16_t r = LeaveUartMode();
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  r = ResetMidi();
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  return kOk;
}

}  // namespace kwm
