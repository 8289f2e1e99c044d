#include "midi/sds_transport.hpp"

#include "platform/process.hpp"

namespace kwm {
namespace {

bool MessageEdge(uint8_t byte) {
  return byte == kSysexStart || byte == kSysexEnd;
}

}  // namespace

uint8_t MidiTransport::ChannelByte() const {
  return static_cast<uint8_t>(sds.transportChannel & 0xFF);
}

ErrorCode MidiTransport::SendHandshake(uint8_t subId, uint32_t k) {
  return SendSdsMessage(SdsHandshake(ChannelByte(), subId, static_cast<uint8_t>(k % 128)));
}

ErrorCode MidiTransport::OpenSdsTransport(uint16_t channel, uint16_t number, uint16_t port) {
  sds.transportChannel = channel;
  sds.transportNumber = number;
  sds.sender = SdsSender{};
  reader_.Drop();
  return link_.Open(port);
}

ErrorCode MidiTransport::SendSdsMessage(std::span<const uint8_t> message) {
  return SendPaced(message, kMessagePause);
}

ErrorCode MidiTransport::SendPaced(std::span<const uint8_t> message, uint16_t pause) {
  if (message.empty()) return kOk;
  if (platform::BreakPending()) return kMidiAbort;
  size_t at = 0;
  while (at < message.size()) {
    // A run ends after a 0xF0 or 0xF7 when a pause follows those; else it is the rest.
    size_t end = message.size();
    if (pause > 0) {
      end = at;
      while (end < message.size() && !MessageEdge(message[end])) ++end;
      if (end < message.size()) ++end;
    }
    const ErrorCode e = link_.Send(message.subspan(at, end - at), kWithoutTimeLimit);
    if (e != kOk) return e;
    if (pause > 0 && MessageEdge(message[end - 1])) clock_.WaitMilliseconds(pause);
    at = end;
  }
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
  uint8_t byte = 0;
  while (reader_.TakeArrived(byte)) {
    if (sds.input.Feed(byte)) sds.sender.Take(sds.input.Message(), clock_.Seconds());
  }
}

// One message of the sender's out whole; the sender hears when it went.
ErrorCode MidiTransport::SendOut(std::span<const uint8_t> message) {
  // Under handshake the answers pace the packets: no pauses around them.
  const ErrorCode e = SendPaced(message, sds.sender.Handshake() ? 0 : kMessagePause);
  if (e == kOk) sds.sender.Sent(clock_.Seconds());
  return e;
}

// Feeds the sampler's bytes and the time to the sender until the message out is answered
// or the sender gives up; resends and the CANCEL of a dump given up go out on the way.
ErrorCode MidiTransport::AwaitAnswer() {
  SdsSender& sender = sds.sender;
  while (sender.Phase() == SendPhase::kAwaiting) {
    uint8_t byte = 0;
    const ErrorCode got = reader_.Next(sender.Deadline(), byte);
    SendStep step;
    if (got == kMidiTimeout && !link_.Failed()) {
      step = sender.Tick(clock_.Seconds());
    } else if (got != kOk) {
      return got;  // Esc, a break, or a device that is gone
    } else if (sds.input.Feed(byte)) {
      step = sender.Take(sds.input.Message(), clock_.Seconds());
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
  if (message.empty()) return kOk;
  const ErrorCode e = SendOut(message);
  if (e != kOk) return e;
  // The sampler's moment to answer the name; what it answers is passed over.
  return AwaitAnswer();
}

ErrorCode MidiTransport::CloseSdsTransport() {
  ErrorCode e = SendSdsAck(sds.closingPacket);
  if (e != kOk) return e;
  e = SendSdsCancel(sds.closingPacket);
  if (e != kOk) return e;
  return link_.Close(kWithoutTimeLimit);
}

}  // namespace kwm
