#include "receiver/dump_link.hpp"

#include "formats/sds_layout.hpp"
#include "midi/escape_key.hpp"
#include "platform/process.hpp"
#include "sds/handshake.hpp"
#include "sds/sample_name.hpp"
#include "sds/sysex_assembler.hpp"

namespace kwm {
namespace {

// A byte wait ends this often, so that the time limits are looked at between bytes.
constexpr double kPollSeconds = 0.05;
// A reply byte the interface does not take within this time is a failed interface.
constexpr double kSendSeconds = 2.0;
// Until a data packet has this many bytes (it has 127), the link is looked at every few
// milliseconds instead of at every byte: the bytes then come a dozen at a time (MIDI
// carries one in 320 microseconds), for a third of the processor time. The last bytes of
// a packet, and every other message once its kind is known (a dump header is short), are
// taken as they arrive, so that a reply is not held up.
constexpr uint16_t kBatchedUpTo = 96;
constexpr int kBatchMilliseconds = 4;
constexpr uint16_t kSubIdAt = 3;  // 0xF0 0x7E channel sub-ID, counted from 0

// Early in a data packet (or in a message whose sub-ID has not come yet).
bool Early(const SysexAssembler& assembler) {
  const std::span<const uint8_t> partial = assembler.Partial();
  return !partial.empty() && partial.size() < kBatchedUpTo &&
         (partial.size() <= kSubIdAt || partial[kSubIdAt] == kSubIdDataPacket);
}

// The next received byte: early in a message after a short pause when none is waiting,
// else as soon as one arrives. 0 with the byte; 40 when none came this time (or the link
// failed); 39 for Esc or a break, looked for here, between the waits, in both cases alike.
ErrorCode NextByte(LinkReader& input, const SysexAssembler& assembler, uint8_t& byte) {
  if (Early(assembler)) {
    if (input.TakeArrived(byte)) return kOk;
    if (input.Link().Failed()) return kMidiTimeout;
    if (platform::BreakPending() || EscapePressed(input.Keyboard())) return kMidiAbort;
    input.Clock().WaitMilliseconds(kBatchMilliseconds);
    return input.TakeArrived(byte) ? kOk : ErrorCode{kMidiTimeout};
  }
  return input.Next(input.Clock().Seconds() + kPollSeconds, byte);
}

// A message to the sampler, whole, without the sender's pauses after 0xF0 and 0xF7: a
// sampler in open loop does not wait for them. A recorded break stops it before its
// first byte.
ErrorCode Send(LinkReader& input, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return kOk;
  if (platform::BreakPending()) return kMidiAbort;
  return input.Link().Send(bytes, kSendSeconds);
}

// Esc or a break: the sampler hears that the dump is over. A recorded break would stop
// the CANCEL before its first byte, so it is taken back first (the run still ends as a
// break would).
LinkResult EndByUser(LinkReader& input, SdsReceiver& receiver) {
  platform::ClearBreak();
  Send(input, receiver.Cancel());
  return kAbortedByUser;
}

// The end of a dump whose last sends do not change it.
LinkResult EndWith(LinkReader& input, const ExchangeStep& step) {
  Send(input, step.cancel);
  return step.result;
}

}  // namespace

LinkResult RunDumpLink(LinkReader& input, SdsReceiver& receiver, BlockSink& sink) {
  platform::Clock& clock = input.Clock();
  SysexAssembler assembler;
  // A break that came with the last packet: recorded breaks would stop the CANCEL before
  // its first byte, so it is taken back first (the run still ends as a break would).
  DumpExchange exchange(receiver, sink, [] {
    if (!platform::BreakPending()) return false;
    platform::ClearBreak();
    return true;
  });

  ErrorCode sent = Send(input, exchange.Start(clock.Seconds()));
  if (sent == kMidiAbort) return EndByUser(input, receiver);
  if (sent != kOk) return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, sent};

  while (!receiver.Finished()) {
    uint8_t byte = 0;
    const ErrorCode got = NextByte(input, assembler, byte);
    if (got == kMidiAbort) return EndByUser(input, receiver);
    if (got == kMidiTimeout && input.Link().Failed()) {
      return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, kCantReceiveMidi};
    }
    const double now = clock.Seconds();
    ExchangeStep step = got == kOk && assembler.Feed(byte) ? exchange.Take(assembler.Message(), now)
                                                           : exchange.Tick(now);
    if (step.end == ExchangeEnd::kNow) {
      Send(input, step.reply);
      return EndWith(input, step);
    }
    sent = Send(input, step.reply);
    if (sent == kMidiAbort) return EndByUser(input, receiver);
    if (sent != kOk) return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, sent};
    if (step.end == ExchangeEnd::kAfterReply) return step.result;
    step = exchange.Store();
    if (step.end == ExchangeEnd::kNow) return EndWith(input, step);
  }
  return {LinkEnd::kFailed, ReceiveFailure::kNone, kOk};
}

LinkResult AskSampleName(LinkReader& input, uint8_t channel, uint16_t number, std::string& name) {
  name.clear();
  platform::Clock& clock = input.Clock();
  NameExchange exchange;
  const ErrorCode sent = Send(input, exchange.Start(channel, number));
  if (sent == kMidiAbort) return kAbortedByUser;
  if (sent != kOk) return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, sent};

  SysexAssembler assembler;
  exchange.Sent(clock.Seconds());
  const double deadline = exchange.Deadline();
  while (clock.Seconds() < deadline) {
    if (platform::BreakPending()) {
      platform::ClearBreak();
      return kAbortedByUser;
    }
    uint8_t byte = 0;
    const ErrorCode got = input.Next(deadline, byte);
    if (got == kMidiAbort) return kAbortedByUser;
    if (got == kMidiTimeout && input.Link().Failed()) {
      return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, kCantReceiveMidi};
    }
    if (got == kOk && assembler.Feed(byte) && exchange.Take(assembler.Message())) {
      name = exchange.Name();
      return {};
    }
  }
  return {};
}

}  // namespace kwm
