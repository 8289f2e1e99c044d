#pragma once
// kwmrecv's side of one dump as a state machine, fed whole messages and the time: the
// receiving state machine answers them, the sink is begun with the dump header and takes
// the samples of every packet stored, and once the last packet has come the sink is
// finished before that packet's ACK goes out, so that a sink that fails there still
// reaches the sampler as a CANCEL. Nothing here waits or touches a port: the program's
// link loop and the page both carry its bytes.
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "core/errors.hpp"
#include "formats/block_sink.hpp"
#include "sds/handshake.hpp"
#include "sds/sds_receiver.hpp"

namespace kwm {

enum class LinkEnd : uint8_t {
  kComplete,    // every sample arrived
  kFailed,      // the receiver ended the dump (see failure)
  kAborted,     // Esc or a break: the sampler got a CANCEL
  kSinkFailed,  // the sink refused (see code): the sampler got a CANCEL
  kLinkFailed,  // the interface failed (see code)
};

struct LinkResult {
  LinkEnd end = LinkEnd::kComplete;
  ReceiveFailure failure = ReceiveFailure::kNone;
  ErrorCode code = kOk;
};

inline constexpr LinkResult kAbortedByUser{LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};

enum class ExchangeEnd : uint8_t {
  kGoing,       // the dump goes on: send the reply, then call Store()
  kAfterReply,  // the dump ends as `result` says once the reply went out (a failed send
                // ends it as that send says)
  kNow,         // the dump has ended as `result` says, whatever becomes of the sends
};

// What one message or tick did: the bytes to send now, first `reply`, then `cancel`.
struct ExchangeStep {
  std::span<const uint8_t> reply;
  std::span<const uint8_t> cancel;
  ExchangeEnd end = ExchangeEnd::kGoing;
  LinkResult result;
};

class DumpExchange {
 public:
  // `interrupted` is asked once the last packet is stored, before the sink is finished:
  // true ends the dump as the user would (the sampler gets a CANCEL for that packet).
  DumpExchange(SdsReceiver& receiver, BlockSink& sink,
               std::function<bool()> interrupted = nullptr)
      : receiver_(receiver), sink_(sink), interrupted_(std::move(interrupted)) {}

  // The Dump Request to send at `now` (empty when listening).
  std::span<const uint8_t> Start(double now) { return receiver_.Start(now); }
  // One whole message, completed at `now`.
  ExchangeStep Take(std::span<const uint8_t> message, double now);
  // The time limits at `now`.
  ExchangeStep Tick(double now);
  // After the reply of a step that goes on went out: the sink begins with the dump
  // header and takes the packet's samples. A sink that refuses ends the dump (kNow) with
  // a CANCEL to send.
  ExchangeStep Store();
  // The user ends the dump: the CANCEL to send.
  std::span<const uint8_t> Cancel() { return receiver_.Cancel(); }

 private:
  ExchangeStep Follow(const ReceiveStep& step);
  ExchangeStep Complete(const ReceiveStep& step);
  ExchangeStep SinkFailed(ErrorCode code);

  SdsReceiver& receiver_;
  BlockSink& sink_;
  std::function<bool()> interrupted_;
  bool headerToStore_ = false;
  uint16_t samplesToStore_ = 0;
  std::array<uint8_t, kHandshakeSize> lastCancel_{};
};

}  // namespace kwm
