#include "receiver/dump_link.hpp"

#include "midi/port_driver.hpp"
#include "midi/sds_transport.hpp"
#include "midi/sysex_assembler.hpp"
#include "platform/port_io.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

// A byte wait ends this often, so that the time limits are looked at between bytes.
constexpr double kPollSeconds = 0.05;
// A reply byte the interface does not take within this time is a failed interface.
constexpr double kSendSeconds = 2.0;

int32_t Send(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  midiPort.timeLimit = kSendSeconds;
  const int32_t r = SendMidiBytes(bytes.data(), static_cast<uint16_t>(bytes.size()));
  midiPort.timeLimit = kPollSeconds;
  return r;
}

bool UserEnded(int32_t portResult) {
  return portResult == MidiAborted || portResult == MidiInterrupted;
}

// Esc or a break: the sampler hears that the dump is over. A recorded break would stop
// the CANCEL before its first byte, so it is taken back first (the run still ends as a
// break would).
LinkResult EndByUser(SdsReceiver& receiver) {
  platform::ClearBreak();
  midiPort.escapeOn = false;
  Send(receiver.Cancel());
  return {LinkEnd::kAborted, ReceiveFailure::kNone, kMidiAbort};
}

LinkResult CancelForSink(SdsReceiver& receiver, ErrorCode code) {
  midiPort.escapeOn = false;
  Send(receiver.Cancel());
  return {LinkEnd::kSinkFailed, ReceiveFailure::kNone, code};
}

}  // namespace

LinkResult RunDumpLink(SdsReceiver& receiver, DumpSink& sink) {
  // Our replies go out without the sender's pauses after 0xF0 and 0xF7: a sampler in
  // open loop does not wait for them.
  midiPort.messageDelay = 0;
  midiPort.timeoutsOn = true;
  midiPort.timeLimit = kPollSeconds;
  midiPort.escapeOn = true;
  SysexAssembler assembler;

  int32_t sent = Send(receiver.Start(ClockSeconds()));
  if (UserEnded(sent)) return EndByUser(receiver);
  if (sent < 0) return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, MidiErrorCode(sent, kCantSendMidi)};

  while (!receiver.Finished()) {
    const int16_t byte = ReceiveMidiByte();
    if (UserEnded(byte)) return EndByUser(receiver);
    if (byte == MidiTimedOut && platform::ThePorts().Absent()) {
      return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, kCantReceiveMidi};
    }
    const double now = ClockSeconds();
    ReceiveStep step;
    if (byte >= 0 && assembler.Feed(static_cast<uint8_t>(byte))) {
      step = receiver.Take(assembler.Message(), now);
    } else {
      step = receiver.Tick(now);
    }
    sent = Send(step.reply);
    if (UserEnded(sent)) return EndByUser(receiver);
    if (sent < 0) {
      return {LinkEnd::kLinkFailed, ReceiveFailure::kNone, MidiErrorCode(sent, kCantSendMidi)};
    }
    if (step.failure != ReceiveFailure::kNone) return {LinkEnd::kFailed, step.failure, kOk};
    if (step.headerTaken) {
      const ErrorCode code = sink.Begin(receiver.Header());
      if (code != kOk) return CancelForSink(receiver, code);
    }
    if (step.samples > 0) {
      const ErrorCode code = sink.Take(receiver.Samples());
      if (code != kOk) return CancelForSink(receiver, code);
    }
    if (step.complete) return {};
  }
  return {LinkEnd::kFailed, ReceiveFailure::kNone, kOk};
}

}  // namespace kwm
