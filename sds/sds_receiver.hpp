#pragma once
// The receiving side of a MIDI Sample Dump Standard dump as a state machine: it is fed
// whole System Exclusive messages (from a SysexAssembler) with the time they completed,
// and the time alone while nothing arrives. It gives the replies to send, the samples of
// every packet it stores, and the end of the dump. It touches no port, clock or file, so
// that every behaviour of a sampler can be played against it in memory.
//
// The rules: without listening, the Dump Request goes out first and a dump header must
// come within 5 seconds; the header (on our channel, any sample number) gets ACK 0; each
// data packet with the next number (mod 128) and a right checksum is stored and gets ACK
// with its number, a wrong checksum gets NAK with its number; a repeat of the packet last
// stored (the sampler missed our ACK) gets ACK again and is not stored twice; any other
// packet is ignored. No stored packet for 2 seconds from the header's ACK on ends the
// dump, as does a CANCEL from the sampler. The dump is complete when the header's length
// has arrived; nothing is sent after the last packet's ACK.
#include <cstdint>
#include <span>

#include "core/codec.hpp"
#include "core/sample_header.hpp"

namespace kwm {

enum class ReceiveFailure : uint8_t {
  kNone,
  kCancelled,         // the sampler sent CANCEL
  kNoHeader,          // no dump header within the header limit after the request
  kStalled,           // no packet stored within the packet limit
  kUnstorableHeader,  // bits outside 1 to 28, length 0, or an extended header of several
                      // channels or of points beyond 31 bits
};

struct ReceiveSettings {
  uint8_t channel = 0;  // 0 to 15
  uint16_t number = 0;  // sample number asked for, 0 to 16383
  bool listen = false;  // no request: wait without limit for a dump the sampler starts
};

// What one message or one tick did. reply points into the receiver and holds until the
// next call.
struct ReceiveStep {
  std::span<const uint8_t> reply;  // bytes to send now; empty: nothing
  bool headerTaken = false;        // the dump header was accepted (Header() holds it)
  uint16_t samples = 0;            // samples stored by this step (in Samples())
  bool complete = false;           // the dump has fully arrived
  ReceiveFailure failure = ReceiveFailure::kNone;
};

class SdsReceiver {
 public:
  static constexpr double kHeaderLimit = 5.0;  // seconds from the request to the header
  static constexpr double kPacketLimit = 2.0;  // seconds between stored packets
  static constexpr uint16_t kRequestSize = 7;

  explicit SdsReceiver(const ReceiveSettings& settings);

  // The Dump Request to send at `now` (empty when listening); the header limit starts.
  std::span<const uint8_t> Start(double now);
  // One whole message, 0xF0 to 0xF7, completed at `now`.
  ReceiveStep Take(std::span<const uint8_t> message, double now);
  // The time limits at `now`.
  ReceiveStep Tick(double now);
  // The CANCEL for a dump the user ends: it carries the number of the packet awaited (0
  // before the first). Empty while listening before a header came: there is nobody to
  // tell. The receiver is finished afterwards.
  std::span<const uint8_t> Cancel();

  bool HeaderTaken() const { return headerTaken_; }
  bool Finished() const { return state_ == State::kComplete || state_ == State::kFailed; }
  // The dump header: channel, number, bits, rate, length, loop; valid once taken.
  const SampleHeader& Header() const { return header_; }
  // The samples of the last packet stored, offset binary, cut to the header's length.
  const SampleBlock& Samples() const { return block_; }
  // The same for a sink that converts them in place: the next packet is decoded afresh.
  SampleBlock& Samples() { return block_; }
  int32_t SamplesReceived() const { return samplesReceived_; }
  uint32_t PacketsReceived() const { return packetsStored_; }
  uint32_t ResendsAsked() const { return naksSent_; }

 private:
  enum class State : uint8_t { kAwaitingHeader, kReceiving, kComplete, kFailed };

  ReceiveStep TakeHeader(std::span<const uint8_t> message, double now);
  ReceiveStep TakeExtendedHeader(std::span<const uint8_t> message, double now);
  ReceiveStep AcceptHeader(bool storable, double now);
  ReceiveStep TakePacket(std::span<const uint8_t> message, double now);
  ReceiveStep Fail(ReceiveFailure failure);
  std::span<const uint8_t> Handshake(uint8_t subId, uint8_t packetNumber);

  ReceiveSettings settings_;
  State state_ = State::kAwaitingHeader;
  bool headerTaken_ = false;
  double deadline_ = 0;  // when the header or the next packet is late
  bool deadlineOn_ = false;
  SampleHeader header_;
  uint8_t expected_ = 0;   // number of the packet awaited, 0 to 127
  int16_t lastStored_ = -1;  // number of the packet last stored, -1 before the first
  int32_t samplesReceived_ = 0;
  uint32_t packetsStored_ = 0;
  uint32_t naksSent_ = 0;
  uint8_t reply_[kRequestSize] = {};
  SampleBlock block_;
};

}  // namespace kwm
