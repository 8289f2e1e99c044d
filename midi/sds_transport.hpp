#pragma once
// The sending side of a MIDI Sample Dump Standard dump over a MIDI link: opening and
// closing the interface, the dump header that decides between handshake (closed loop)
// and none (open loop), and the data packets with their resends.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/codec.hpp"
#include "core/errors.hpp"
#include "core/field_buffer.hpp"
#include "core/sample_header.hpp"
#include "formats/sds_layout.hpp"
#include "midi/link.hpp"
#include "midi/link_reader.hpp"
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "sds/handshake.hpp"
#include "sds/sds_sender.hpp"
#include "sds/sysex_assembler.hpp"

namespace kwm {

// The state of one transport over one link.
struct SdsTransportState {
  uint16_t transportChannel = 0;  // channel byte of every message sent and of valid replies
  uint16_t transportNumber = 0;   // sample number of the dump header
  DumpHeaderKind headerKind = DumpHeaderKind::kStandard;  // the header every dump begins with
  uint32_t closingPacket = 0;     // packet counter of the closing ACK and CANCEL
  SysexAssembler input;           // the sampler's bytes, whole messages at a time
  SdsSender sender;               // the dump's protocol: what to send, what is awaited
};

// The MIDI link of one program run and the state of the dump it sends. The driver that
// owns it passes it to what talks to the sampler; tests build their own over a link of
// their own, with a fake clock and keyboard.
class MidiTransport {
 public:
  // Milliseconds paused after each 0xF0 and 0xF7 of a message, except the messages of a
  // dump under handshake, whose answers pace them.
  static constexpr uint16_t kMessagePause = 50;

  // The link, the clock of its deadlines and pauses, and the keyboard whose Esc ends the
  // waits for an answer must outlive the transport.
  MidiTransport(MidiLink& link, platform::Clock& clock, platform::Keyboard& keyboard)
      : link_(link), clock_(clock), reader_(link, clock, keyboard) {}
  MidiTransport(const MidiTransport&) = delete;
  MidiTransport& operator=(const MidiTransport&) = delete;

  SdsTransportState sds;

  // Opens the interface at `port` (MidiLink::Open; Esc ends its waits) for a dump on the
  // channel. kOk, or kMidiAbort (Esc, break), kMidiTimeout (at once when no device is
  // there).
  ErrorCode OpenSdsTransport(uint16_t channel, uint16_t number, uint16_t port = kDefaultMidiPort);
  // One message, paused after its 0xF0 and its 0xF7. A recorded break stops a run of
  // messages between two of them, never inside one (kMidiAbort), so that an open-loop dump
  // ends within one packet and the sampler sees no cut message.
  ErrorCode SendSdsMessage(std::span<const uint8_t> message);
  // ACK and CANCEL with packet number k mod 128.
  ErrorCode SendSdsAck(uint32_t k);
  ErrorCode SendSdsCancel(uint32_t k);

  // Sends the dump header and settles handshake from the answer (figures start afresh):
  // replies that came before it went out are no answer to it (a CANCEL among them ends
  // the transfer); an ACK within 3 s means closed loop, a NAK or silence open loop, a WAIT
  // gives 30 s more. kOk, or kHeaderRefused (CANCEL), kMidiAbort (Esc, break),
  // kMidiTimeout (device gone), kNoAnswer (silence after WAIT; the sampler then gets a
  // CANCEL).
  ErrorCode SendSdsDumpHeader(const SampleHeader& header);
  // Sends one data packet with counter k. Closed loop: replies that came before a send are
  // discarded (a CANCEL among them ends the dump), then it waits for the answer that names
  // this packet (an ACK, or a NAK of the next one, which says this one arrived); a NAK of
  // it or 2 s without answer resend it, a WAIT gives 30 s more; 6 sends at most, then the
  // sampler gets a CANCEL. Open loop: answers that came meanwhile are looked at without
  // waiting: an ACK turns the dump closed loop from this packet on, a CANCEL ends it.
  // kOk, or kDumpCancelled (CANCEL), kMidiAbort, kMidiTimeout, kNoAnswer (no answer),
  // kPacketRejected (NAK of the sixth send).
  ErrorCode SendSdsPacket(const SampleHeader& header, const SampleBlock& samples, uint32_t k);
  // The packet writer with SendSdsPacket in place of the file: kOk or the first failing
  // packet's code.
  ErrorCode SendSdsPackets(SdsPacketWriter& writer, const SampleBlock& block);
  // Sends the last packet when samples are pending: never a packet past the sample's end.
  ErrorCode FlushSdsPackets(SdsPacketWriter& writer);
  // After a whole dump, its name on its channel and number, paced as its packets were.
  // Replies that came before it still concern the dump (a CANCEL among them ends it, and
  // the next dump header reports it); then the sampler gets up to SdsSender::kNameLimit
  // to answer the name, and its answer (a CANCEL too) is passed over; later replies answer
  // nothing. Nothing goes out for a dump that did not end whole. kOk, or kCantSendMidi,
  // kMidiAbort, kMidiTimeout.
  ErrorCode SendSdsName(std::string_view name);
  // Closing ACK and CANCEL (packet closingPacket), then the interface closed (its waits
  // without time limit). kOk, or the first failure.
  ErrorCode CloseSdsTransport();

  // The clock the transport's waits and pauses are counted on.
  platform::Clock& Clock() { return clock_; }

 private:
  ErrorCode SendPaced(std::span<const uint8_t> message, uint16_t pause);
  ErrorCode SendHandshake(uint8_t subId, uint32_t k);
  uint8_t ChannelByte() const;
  void FeedWaitingReplies();
  ErrorCode SendOut(std::span<const uint8_t> message);
  ErrorCode AwaitAnswer();

  MidiLink& link_;
  platform::Clock& clock_;
  LinkReader reader_;  // the sampler's bytes as they arrive
};

}  // namespace kwm
