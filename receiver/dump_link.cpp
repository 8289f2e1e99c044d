#include "receiver/dump_link.hpp"

#include "midi/sds_transport.hpp"
#include "sds/sysex_assembler.hpp"
#include "platform/process.hpp"
#include "formats/sds_layout.hpp"
#include "sds/handshake.hpp"
#include "sds/sample_name.hpp"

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
// else as soon as one arrives (or the poll time has passed). Esc is looked for here,
// between the waits, in both cases alike.
int16_t NextByte(MidiPort& port, const SysexAssembler& assembler) {
  if (Early(assembler)) {
    int16_t byte = port.TakeWaitingMidiByte();
    if (byte >= 0 || port.Ports().Absent()) return byte;
    if (platform::BreakPending()) return MidiInterrupted;
    if (port.Keyboard().KeyWaiting() && port.EscapePressed()) return MidiAborted;
    port.Clock().WaitMilliseconds(kBatchMilliseconds);
    return port.TakeWaitingMidiByte();
  }
  if (port.Keyboard().KeyWaiting() && port.EscapePressed()) return MidiAborted;
  return port.ReceiveMidiByte();
}

int32_t Send(MidiPort& port, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  port.state.timeLimit = kSendSeconds;
  const int32_t r = port.SendMidiBytes(bytes.data(), static_cast<uint16_t>(bytes.size()));
  port.state.timeLimit = kPollSeconds;
  return r;
}

bool UserEnded(int32_t portResult) {
  return portResult == MidiAborted || portResult == MidiInterrupted;
}

// Esc or a break: the sampler hears that the dump is over. A recorded break would stop
// the CANCEL before its first byte, so it is taken back first (the run still ends as a
// break would).
LinkResult EndByUser(MidiPort& port, SdsReceiver& receiver) {
  platform::ClearBreak();
  port.state.escapeOn = false;
  Send(port, receiver.Cancel());
  return {LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};
}

LinkResult CancelForSink(MidiPort& port, SdsReceiver& receiver, ErrorCode code) {
  port.state.escapeOn = false;
  Send(port, receiver.Cancel());
  return {LinkEnd::kSinkFailed, ReceiveFailure::kNone, code};
}

// The last packet's ACK waits until the sink has its samples and is finished: a sampler
// that hears it takes the sample for saved. Should the sink fail (or a break come with the
// packet), the sampler hears a CANCEL for that packet instead.
LinkResult CompleteDump(MidiPort& port, SdsReceiver& receiver, BlockSink& sink,
                        std::span<const uint8_t> lastAck, uint16_t samples) {
  const auto cancel = SdsHandshake(lastAck[2], kSubIdCancel, lastAck[4]);
  port.state.escapeOn = false;
  ErrorCode code = kOk;
  if (samples > 0) code = sink.Take(receiver.Samples());
  if (code == kOk && platform::BreakPending()) {
    platform::ClearBreak();
    Send(port, cancel);
    return {LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};
  }
  if (code == kOk) code = sink.Finish();
  if (code != kOk) {
    Send(port, cancel);
    return {LinkEnd::kSinkFailed, ReceiveFailure::kNone, code};
  }
  // The sample is saved whatever becomes of the ACK.
  Send(port, lastAck);
  return {};
}

}  // namespace

LinkResult RunDumpLink(MidiPort& port, SdsReceiver& receiver, BlockSink& sink) {
  // Our replies go out without the sender's pauses after 0xF0 and 0xF7: a sampler in
  // open loop does not wait for them.
  port.state.messageDelay = 0;
  port.state.timeoutsOn = true;
  port.state.timeLimit = kPollSeconds;
  port.state.escapeOn = false;  // NextByte looks for Esc
  SysexAssembler assembler;

  int32_t sent = Send(port, receiver.Start(port.ClockSeconds()));
  if (UserEnded(sent)) return EndByUser(port, receiver);
  if (sent < 0) return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, MidiErrorCode(sent, kCantSendMidi)};

  while (!receiver.Finished()) {
    const int16_t byte = NextByte(port, assembler);
    if (UserEnded(byte)) return EndByUser(port, receiver);
    if (byte == MidiTimedOut && port.Ports().Absent()) {
      return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, kCantReceiveMidi};
    }
    const double now = port.ClockSeconds();
    ReceiveStep step;
    if (byte >= 0 && assembler.Feed(static_cast<uint8_t>(byte))) {
      step = receiver.Take(assembler.Message(), now);
    } else {
      step = receiver.Tick(now);
    }
    if (step.complete) return CompleteDump(port, receiver, sink, step.reply, step.samples);
    sent = Send(port, step.reply);
    if (UserEnded(sent)) return EndByUser(port, receiver);
    if (sent < 0) {
      return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, MidiErrorCode(sent, kCantSendMidi)};
    }
    if (step.failure != ReceiveFailure::kNone) return {LinkEnd::kFailed, step.failure, kOk};
    if (step.headerTaken) {
      const ErrorCode code = sink.Begin(receiver.Header());
      if (code != kOk) return CancelForSink(port, receiver, code);
    }
    if (step.samples > 0) {
      const ErrorCode code = sink.Take(receiver.Samples());
      if (code != kOk) return CancelForSink(port, receiver, code);
    }
  }
  return {LinkEnd::kFailed, ReceiveFailure::kNone, kOk};
}

LinkResult AskSampleName(MidiPort& port, uint8_t channel, uint16_t number, std::string& name) {
  name.clear();
  port.state.messageDelay = 0;
  port.state.timeoutsOn = true;
  port.state.timeLimit = kPollSeconds;
  port.state.escapeOn = false;
  const auto request = ComposeNameRequest(channel, number);
  int32_t sent = Send(port, request);
  if (UserEnded(sent)) return {LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};
  if (sent < 0) return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, MidiErrorCode(sent, kCantSendMidi)};

  SysexAssembler assembler;
  const double deadline = port.ClockSeconds() + kNameWaitSeconds;
  while (port.ClockSeconds() < deadline) {
    if (platform::BreakPending()) {
      platform::ClearBreak();
      return {LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};
    }
    if (port.Keyboard().KeyWaiting() && port.EscapePressed()) {
      return {LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};
    }
    const int16_t byte = port.ReceiveMidiByte();
    if (UserEnded(byte)) return {LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};
    if (byte == MidiTimedOut && port.Ports().Absent()) {
      return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, kCantReceiveMidi};
    }
    if (byte >= 0 && assembler.Feed(static_cast<uint8_t>(byte)) &&
        ParseNameTransmission(assembler.Message(), channel, number, name)) {
      return {};
    }
  }
  return {};
}

}  // namespace kwm
