#include "midi/sds_transport.hpp"

#include "midi/port_driver.hpp"
#include "platform/port_io.hpp"

namespace kwm {

SdsTransportState sdsTransport;

namespace {

constexpr double kHeaderReplyLimit = 3.0;  // seconds per byte of the first answer
constexpr double kPacketReplyLimit = 0.1;  // seconds per byte of a packet's first reply
constexpr uint16_t kHandshakeMessageDelay = 50;

uint8_t LowByte(uint16_t reply) {
  return static_cast<uint8_t>(reply & 0xFF);
}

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

ErrorCode ReceiveSdsMessage(FieldBuffer& buffer) {
  buffer.used = 0;
  int32_t r = ReceiveMidiMessage(buffer.bytes, kReplyCapacity);
  if (r < 0) return MidiErrorCode(r, kCantReceiveMidi);
  buffer.used = static_cast<uint16_t>(r);
  buffer.position = 0;
  return kOk;
}

ErrorCode SendSdsAck(uint32_t k) {
  return SendHandshake(kSubIdAck, k);
}

ErrorCode SendSdsCancel(uint32_t k) {
  return SendHandshake(kSubIdCancel, k);
}

uint16_t ClassifySdsReply(const FieldBuffer& buffer) {
  const uint8_t* b = buffer.bytes;
  if (buffer.used == 0) return kReplyNothing;
  // Positions are read whatever used says: a short reply has its 0xF7 where one of
  // these checks fails.
  if (b[0] != kSysexStart || b[1] != kNonRealtime || b[2] != sdsTransport.transportChannel)
    return kReplyForeign;
  switch (b[3]) {
    case kSubIdDataPacket:
    case kSubIdWait:
    case kSubIdCancel:
    case kSubIdNak:
    case kSubIdAck:
      return static_cast<uint16_t>(b[4] * 256 + b[3]);
    default:
      return kReplyUnknown;
  }
}

ErrorCode SendSdsDumpHeader(const SampleHeader& header) {
  FieldBuffer message;
  BuildSdsDumpHeader(message, header, ChannelByte(), sdsTransport.transportNumber);
  ErrorCode e = SendSdsMessage(message);
  if (e != kOk) return e;
  midiPort.timeLimit = kHeaderReplyLimit;
  midiPort.timeoutsOn = true;
  FieldBuffer reply;
  uint16_t kind = kReplyNothing;
  do {
    bool limited = midiPort.timeoutsOn;
    e = ReceiveSdsMessage(reply);
    midiPort.timeoutsOn = false;  // after a WAIT the next answer has no limit
    if (e != kOk && e != kMidiTimeout) return e;
    if (e == kMidiTimeout && !limited) return e;  // only a vanished device ends that wait
    if (e == kMidiTimeout) {
      sdsTransport.handshake = false;
      kind = kReplyNothing;
    } else {
      kind = ClassifySdsReply(reply);
      if (LowByte(kind) == kSubIdCancel) return kHeaderRefused;
      if (LowByte(kind) == kSubIdAck) sdsTransport.handshake = true;
    }
  } while (LowByte(kind) == kSubIdWait);
  return kOk;
}

ErrorCode SendSdsPacket(const SampleHeader& header, const SampleBlock& samples, uint32_t k) {
  FieldBuffer packet;
  BuildSdsDataPacket(packet, header, samples, k, ChannelByte());
  FieldBuffer reply;  // kept apart, so that the packet stays ready for a resend
  bool done = false;
  do {
    if (sdsTransport.handshake) midiPort.messageDelay = 0;
    ErrorCode e = SendSdsMessage(packet);
    if (sdsTransport.handshake) midiPort.messageDelay = kHandshakeMessageDelay;
    if (e != kOk) return e;
    if (!sdsTransport.handshake) break;  // open loop: no reply is read
    midiPort.timeLimit = kPacketReplyLimit;
    midiPort.timeoutsOn = true;
    uint16_t kind = kReplyNothing;
    do {
      bool limited = midiPort.timeoutsOn;
      e = ReceiveSdsMessage(reply);
      midiPort.timeoutsOn = false;
      midiPort.timeLimit = kHeaderReplyLimit;
      if (e != kOk && e != kMidiTimeout) return e;
      // A wait without a limit times out only when the device has gone away; waiting
      // on would never end.
      if (e == kMidiTimeout && !limited) return e;
      kind = ClassifySdsReply(reply);  // nothing after a time-out: its buffer is empty
      if (LowByte(kind) == kSubIdCancel) return kDumpCancelled;
      if (LowByte(kind) == kSubIdAck) done = true;
      if (LowByte(kind) == kSubIdNak) done = false;
    } while (LowByte(kind) == kSubIdWait || LowByte(kind) == kReplyNothing);
  } while (!done);
  return kOk;
}

ErrorCode SendSdsPackets(SdsPacketWriter& writer, const SampleBlock& block) {
  return FeedSdsPacketWriter(writer, block, SendSdsPacket);
}

ErrorCode FlushSdsPackets(SdsPacketWriter& writer) {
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
