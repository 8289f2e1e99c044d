#pragma once
// The sending side of a MIDI Sample Dump Standard dump as a state machine: it composes
// the dump header and the data packets, and is fed the sampler's whole System Exclusive
// messages with the time they completed, and the time alone while nothing arrives. It
// says what to send (a resend, or a CANCEL when it gives up) and whether the next packet
// may go out. It touches no port, clock or file, so a terminal loop and a browser page
// drive the same protocol.
//
// The rules: the dump header gets 3 s for an answer: an ACK means closed loop, a NAK or
// silence open loop, a CANCEL refuses the dump, a WAIT gives 30 s more (silence then ends
// the dump with a CANCEL). Closed loop, each packet waits for the answer that names it (an
// ACK, or a NAK of the next one, which says this one arrived); a NAK of it or 2 s of
// silence resend it, a WAIT gives 30 s more without resending; 6 sends at most, then the
// sampler gets a CANCEL. Open loop, packets follow each other; an ACK that comes late
// turns the dump closed loop from the next packet, a CANCEL ends it. A reply counts only
// for a message that went out before the reply arrived: what is fed while nothing is
// awaited is passed over (a CANCEL still ends the dump).
//
// A whole dump may be followed by the sample's name. The standard names no answer to it,
// but a sampler that does not take names may answer one (a CANCEL or a NAK, a few
// milliseconds after it): the name's answer is awaited for kNameLimit, and whatever comes
// (or nothing) ends the dump, so that it can never count as the answer to the next dump
// header. Replies after that until the next dump begins answer nothing.
//
// kNameLimit, 200 ms: at 31,250 baud a byte takes 0.32 ms, so the longest name message
// (137 bytes) is on the wire for 44 ms at most after the link took it, and the answer
// (6 bytes) for 2 ms; a sampler answers a message within milliseconds, and the rest of
// the 200 ms leaves it well over 100 ms. A sampler that never answers names costs each
// named dump that fifth of a second.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/codec.hpp"
#include "core/errors.hpp"
#include "core/field_buffer.hpp"
#include "core/sample_header.hpp"
#include "formats/sds_layout.hpp"
#include "sds/extended_header.hpp"
#include "sds/handshake.hpp"

namespace kwm {

// Why a dump runs without handshake.
enum class OpenLoopReason : uint8_t {
  kNone,      // the header was acknowledged: closed loop from the start
  kNoAnswer,  // no answer to the header within its limit
  kNak,       // the header got a NAK
};

// How one dump went, for the transfer report.
struct TransferFigures {
  OpenLoopReason openLoop = OpenLoopReason::kNone;
  bool lateAnswer = false;        // an ACK after the limit turned it closed loop ...
  uint32_t closedFromPacket = 0;  // ... from this packet on
  uint32_t resends = 0;
  double slowestReply = 0.0;  // seconds from the end of a message to its answer
};

enum class SendPhase : uint8_t {
  kIdle,      // no dump under way: none begun yet, or the last one named
  kSending,   // a message was handed out: Sent() says when it went out
  kAwaiting,  // its answer is awaited until Deadline()
  kReady,     // the next packet may go out
  kFailed,    // the dump ended (Failure() says why)
};

// What one message or one tick did. send points into the sender and holds until the
// next call.
struct SendStep {
  std::span<const uint8_t> send;  // bytes to send now (a resend or a CANCEL); empty: none
  bool resend = false;            // send is the packet again: Sent() follows
};

class SdsSender {
 public:
  static constexpr double kHeaderLimit = 3.0;  // for the first answer to the header
  static constexpr double kPacketLimit = 2.0;  // for an answer to a packet; then resend
  static constexpr double kWaitLimit = 30.0;   // after a WAIT, without resending
  static constexpr int kMostSends = 6;         // one send and five resends
  static constexpr double kNameLimit = 0.2;    // for an answer to the name (see above)

  // The dump header of a new dump on this channel (figures start afresh); only replies on
  // the channel count. The extended header is answered as the standard one is.
  std::span<const uint8_t> Begin(const SampleHeader& header, uint8_t channel, uint16_t number,
                                 DumpHeaderKind kind = DumpHeaderKind::kStandard);
  // Data packet k of the dump, when Ready(): its samples in the sign the packet writer
  // gives. Kept whole for resends.
  std::span<const uint8_t> Packet(const SampleHeader& header, const SampleBlock& samples,
                                  uint32_t k);
  // The name transmission of the dump just sent whole (Ready()), on its channel and
  // number; empty otherwise. Once it went out (Sent()) its answer is awaited until
  // Deadline(); the first one, whatever it is, or the deadline ends the dump (Phase()
  // kIdle).
  std::span<const uint8_t> Name(std::string_view name);
  // The message last handed out went out whole at `now`: its answer is awaited from then
  // (an open-loop packet awaits none).
  void Sent(double now);
  // One whole message, 0xF0 to 0xF7, completed at `now`.
  SendStep Take(std::span<const uint8_t> message, double now);
  // The time limits at `now`.
  SendStep Tick(double now);
  // The CANCEL for a dump the user ends: it names the last packet that went out (0 before
  // the first). The sender is failed afterwards.
  std::span<const uint8_t> Cancel();

  SendPhase Phase() const { return phase_; }
  bool Ready() const { return phase_ == SendPhase::kReady; }
  bool Failed() const { return phase_ == SendPhase::kFailed; }
  // kHeaderRefused (header CANCEL), kDumpCancelled (CANCEL), kNoAnswer (no answer),
  // kPacketRejected (NAK of the sixth send), kMidiAbort (Cancel()).
  ErrorCode Failure() const { return failure_; }
  // The packet the failure concerns (the header: 0).
  uint32_t FailedPacket() const { return current_; }
  bool Handshake() const { return handshake_; }
  double Deadline() const { return deadline_; }
  const TransferFigures& Figures() const { return figures_; }
  uint32_t PacketsSent() const { return packetsSent_; }

 private:
  SendStep TakeHeaderAnswer(uint8_t subId, double now);
  SendStep TakePacketAnswer(uint8_t subId, uint8_t number, double now);
  SendStep TakeUnawaited(uint8_t subId);
  SendStep Resend();
  SendStep GiveUp(ErrorCode code);
  SendStep Fail(ErrorCode code);
  void NoteReplyTime(double now);
  void Keep(std::span<const uint8_t> message);  // as the message out
  std::span<const uint8_t> HandshakeMessage(uint8_t subId, uint32_t k);

  uint8_t channel_ = 0;
  uint16_t number_ = 0;
  SendPhase phase_ = SendPhase::kIdle;
  bool header_ = false;     // the message out is the dump header
  bool name_ = false;       // the message out is the name
  bool handshake_ = false;  // closed loop
  bool waiting_ = false;    // the sampler asked for time: no resend, silence ends the dump
  int sends_ = 0;           // of the current packet
  uint32_t current_ = 0;    // counter of the packet out (0 for the header)
  uint32_t packetsSent_ = 0;
  double sentAt_ = 0.0;
  double deadline_ = 0.0;
  ErrorCode failure_ = kOk;
  TransferFigures figures_;
  FieldBuffer message_;  // the header, the packet or the name out, kept for resends
  uint8_t reply_[kHandshakeSize] = {};
};

}  // namespace kwm
