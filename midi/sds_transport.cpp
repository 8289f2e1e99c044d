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
  sds.sender = SdsSender{};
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

// Replies that came in the meantime go to the sender without waiting: it passes over
// what answers no message out (and ends the dump on a CANCEL among them).
void MidiTransport::FeedWaitingReplies() {
  for (;;) {
    const int16_t byte = port.TakeWaitingMidiByte();
    if (byte < 0) return;
    if (sds.input.Feed(static_cast<uint8_t>(byte))) {
      sds.sender.Take(sds.input.Message(), port.ClockSeconds());
    }
  }
}

// One message of the sender's out whole; the sender hears when it went.
ErrorCode MidiTransport::SendOut(std::span<const uint8_t> message) {
  // Under handshake the answers pace the packets: no pauses around them.
  port.state.messageDelay = sds.sender.Handshake() ? 0 : kHandshakeMessageDelay;
  const ErrorCode e = SendSdsMessage(message);
  port.state.messageDelay = kHandshakeMessageDelay;
  if (e == kOk) sds.sender.Sent(port.ClockSeconds());
  return e;
}

// Feeds the sampler's bytes and the time to the sender until the message out is answered
// or the sender gives up; resends and the CANCEL of a dump given up go out on the way.
ErrorCode MidiTransport::AwaitAnswer() {
  SdsSender& sender = sds.sender;
  while (sender.Phase() == SendPhase::kAwaiting) {
    const int16_t byte = port.ReceiveMidiByteBy(sender.Deadline());
    SendStep step;
    if (byte == MidiTimedOut && !port.Ports().Absent()) {
      step = sender.Tick(port.ClockSeconds());
    } else if (byte < 0) {
      return MidiErrorCode(byte, kCantReceiveMidi);  // also a device that is gone
    } else if (sds.input.Feed(static_cast<uint8_t>(byte))) {
      step = sender.Take(sds.input.Message(), port.ClockSeconds());
    }
    if (step.resend) {
      // Replies that came before the resend are no answer to it.
      FeedWaitingReplies();
      sds.input.Reset();
      if (sender.Failed()) break;
      const ErrorCode e = SendOut(step.send);
      if (e != kOk) return e;
    } else if (!step.send.empty()) {
      const ErrorCode e = SendSdsMessage(step.send);
      if (e != kOk) return e;
    }
  }
  return sender.Failed() ? sender.Failure() : ErrorCode{kOk};
}

ErrorCode MidiTransport::SendSdsDumpHeader(const SampleHeader& header) {
  // The header's ACK and packet 0's both carry number 0, and so may a repeated ACK of the
  // last dump's last packet: whatever came before the header is no answer to it.
  FeedWaitingReplies();
  sds.input.Reset();
  if (sds.sender.Failed()) return sds.sender.Failure();
  const ErrorCode e =
      SendOut(sds.sender.Begin(header, ChannelByte(), sds.transportNumber, sds.headerKind));
  if (e != kOk) return e;
  return AwaitAnswer();
}

ErrorCode MidiTransport::SendSdsPacket(const SampleHeader& header, const SampleBlock& samples,
                                       uint32_t k) {
  SdsSender& sender = sds.sender;
  // Open loop, answers that came while packets went out can turn the dump closed loop or
  // end it; closed loop, they came before this packet and answer nothing of it.
  FeedWaitingReplies();
  if (sender.Handshake()) sds.input.Reset();
  if (sender.Failed()) return sender.Failure();
  const ErrorCode e = SendOut(sender.Packet(header, samples, k));
  if (e != kOk) return e;
  return AwaitAnswer();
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

ErrorCode MidiTransport::SendSdsName(std::string_view name) {
  FeedWaitingReplies();
  const std::span<const uint8_t> message = sds.sender.Name(name);
  return message.empty() ? ErrorCode{kOk} : SendOut(message);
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
