#pragma once
// The sending side of a MIDI Sample Dump Standard dump over the port driver: opening and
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
#include "midi/mpu401/port_driver.hpp"
#include "sds/handshake_reply.hpp"
#include "sds/sds_sender.hpp"
#include "sds/sysex_assembler.hpp"

namespace kwm {

// The state of one transport over one port.
struct SdsTransportState {
  uint16_t transportChannel = 0;  // channel byte of every message sent and of valid replies
  uint16_t transportNumber = 0;   // sample number of the dump header
  DumpHeaderKind headerKind = DumpHeaderKind::kStandard;  // the header every dump begins with
  uint32_t closingPacket = 0;     // packet counter of the closing ACK and CANCEL
  SysexAssembler input;           // the sampler's bytes, whole messages at a time
  SdsSender sender;               // the dump's protocol: what to send, what is awaited
};

// 39 for MidiAborted and MidiInterrupted, 40 for MidiTimedOut, else the fallback.
ErrorCode MidiErrorCode(int32_t portResult, ErrorCode fallback);

// The MIDI link of one program run: the port with its settings, and the state of the
// dump it sends. The driver that owns it passes it to what talks to the sampler; tests
// build their own over fake ports, clock and keyboard.
class MidiTransport {
 public:
  MidiTransport(platform::PortIo& ports, platform::Clock& clock, platform::Keyboard& keyboard)
      : port(ports, clock, keyboard) {}

  MidiPort port;
  SdsTransportState sds;

  // Resets the interface and enters UART mode; Esc ends the waits until it returns, the
  // key check is off afterwards. 0, or 31, 39, 40 (40 at once when no device is there).
  ErrorCode OpenSdsTransport(uint16_t channel, uint16_t number);
  ErrorCode SendSdsMessage(const FieldBuffer& buffer);
  ErrorCode SendSdsMessage(std::span<const uint8_t> message);
  // ACK and CANCEL with packet number k mod 128.
  ErrorCode SendSdsAck(uint32_t k);
  ErrorCode SendSdsCancel(uint32_t k);

  // Sends the dump header and settles handshake from the answer (figures start afresh):
  // replies that came before it went out are no answer to it (a CANCEL among them ends
  // the transfer); an ACK within 3 s means closed loop, a NAK or silence open loop, a WAIT gives 30 s
  // more. 0, or 31, 36 (CANCEL), 39 (Esc, break), 40 (device gone), 41 (silence after
  // WAIT; the sampler then gets a CANCEL).
  ErrorCode SendSdsDumpHeader(const SampleHeader& header);
  // Sends one data packet with counter k. Closed loop: replies that came before a send are
  // discarded (a CANCEL among them ends the dump), then it waits for the answer that names
  // this packet (an ACK, or a NAK of the next one, which says this one arrived); a NAK of
  // it or 2 s without answer resend it, a WAIT gives 30 s more; 6 sends at most, then the
  // sampler gets a CANCEL. Open loop: answers that came meanwhile are looked at without
  // waiting: an ACK turns the dump closed loop from this packet on, a CANCEL ends it.
  // 0, or 31, 37 (CANCEL), 39, 40, 41 (no answer), 42 (NAK of the sixth send).
  ErrorCode SendSdsPacket(const SampleHeader& header, const SampleBlock& samples, uint32_t k);
  // The packet writer with SendSdsPacket in place of the file: 0 or the first failing
  // packet's code.
  ErrorCode SendSdsPackets(SdsPacketWriter& writer, const SampleBlock& block);
  // Sends the last packet when samples are pending: never a packet past the sample's end.
  ErrorCode FlushSdsPackets(SdsPacketWriter& writer);
  // After a whole dump, its name on its channel and number, paced as its packets were; no
  // answer is awaited. Replies that came before it still concern the dump (a CANCEL among
  // them ends it, and the next dump header reports it); later ones answer nothing. Nothing
  // goes out for a dump that did not end whole. 0, or 31, 39, 40.
  ErrorCode SendSdsName(std::string_view name);
  // Closing ACK and CANCEL (packet closingPacket), out of UART mode, reset.
  ErrorCode CloseSdsTransport();

 private:
  ErrorCode SendHandshake(uint8_t subId, uint32_t k);
  uint8_t ChannelByte() const;
  void FeedWaitingReplies();
  ErrorCode SendOut(std::span<const uint8_t> message);
  ErrorCode AwaitAnswer();
};

}  // namespace kwm
