#pragma once
// The sending side of a MIDI Sample Dump Standard dump over the port driver: opening and
// closing the interface, the dump header that decides between handshake (closed loop)
// and none (open loop), and the data packets with their resends.
#include <cstdint>

#include "samplelib/codec.hpp"
#include "samplelib/errors.hpp"
#include "samplelib/field_buffer.hpp"
#include "samplelib/sample_header.hpp"
#include "samplelib/sds.hpp"

namespace kwm {

// The transport state, one for the whole run.
struct SdsTransportState {
  uint16_t transportChannel = 0;  // channel byte of every message sent and of valid replies
  uint16_t transportNumber = 0;   // sample number of the dump header
  bool handshake = false;         // the receiver acknowledged the dump header
  uint32_t closingPacket = 0;     // packet counter of the closing ACK and CANCEL
};

extern SdsTransportState sdsTransport;

// Capacity of a received reply: the longest accepted is one byte less.
inline constexpr uint16_t kReplyCapacity = 1024;

// Reply kinds of ClassifySdsReply besides byte 5 x 256 + sub-ID.
inline constexpr uint16_t kReplyNothing = 0;
inline constexpr uint16_t kReplyForeign = 1;
inline constexpr uint16_t kReplyUnknown = 2;

// handshake := false; run once at program start, after InitMidiPort.
void InitSdsTransport();
// 39 for MidiAborted and MidiInterrupted, 40 for MidiTimedOut, else the fallback.
ErrorCode MidiErrorCode(int32_t portResult, ErrorCode fallback);

// Resets the interface and enters UART mode; Esc ends the waits until it returns, the
// key check is off afterwards. 0, or 31, 39, 40 (40 at once when no device is there).
ErrorCode OpenSdsTransport(uint16_t channel, uint16_t number);
ErrorCode SendSdsMessage(const FieldBuffer& buffer);
// Fills the buffer from its first byte; used = bytes received, 0 on failure.
ErrorCode ReceiveSdsMessage(FieldBuffer& buffer);
// ACK and CANCEL with packet number k mod 128.
ErrorCode SendSdsAck(uint32_t k);
ErrorCode SendSdsCancel(uint32_t k);
// 0 nothing received, 1 not for this transport, 2 unknown, else byte 5 x 256 + sub-ID.
uint16_t ClassifySdsReply(const FieldBuffer& buffer);

// Sends the dump header and settles handshake from the answer: 0, or 31, 32, 36, 39, 40.
ErrorCode SendSdsDumpHeader(const SampleHeader& header);
// Sends one data packet with counter k; under handshake resends it until it is
// acknowledged. 0, or 31, 32, 37, 39, 40.
ErrorCode SendSdsPacket(const SampleHeader& header, const SampleBlock& samples, uint32_t k);
// The packet writer with SendSdsPacket in place of the file: 0 or the first failing
// packet's code.
ErrorCode SendSdsPackets(SdsPacketWriter& writer, const SampleBlock& block);
// Sends the last packet, whatever is pending (even nothing).
ErrorCode FlushSdsPackets(SdsPacketWriter& writer);
// Closing ACK and CANCEL (packet closingPacket), out of UART mode, reset.
ErrorCode CloseSdsTransport();

}  // namespace kwm
