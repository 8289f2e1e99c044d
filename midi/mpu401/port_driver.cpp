#include "midi/mpu401/port_driver.hpp"

#include "midi/escape_key.hpp"
#include "platform/process.hpp"

namespace kwm {

namespace {

constexpr uint8_t kCannotWrite = 0x40;
constexpr uint8_t kNothingToRead = 0x80;
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;

// Seconds a byte may wait for the interface to take it, whatever the time limit says.
constexpr double kLongestWriteWait = 5.0;

bool MessageEdge(uint8_t byte) {
  return byte == kSysexStart || byte == kSysexEnd;
}

}  // namespace

ErrorCode MidiErrorCode(int32_t portResult, ErrorCode fallback) {
  if (portResult == MidiAborted || portResult == MidiInterrupted) return kMidiAbort;
  if (portResult == MidiTimedOut) return kMidiTimeout;
  return fallback;
}

// The flags of one wait; every pass of a wait loop updates them.
struct MidiPort::WaitState {
  bool timedOut = false;
  bool escaped = false;
  bool interrupted = false;

  bool Ended() const { return timedOut || escaped || interrupted; }
  // A break wins over the others, so that it is never mistaken for a harmless
  // time-out; a time-out wins over Esc.
  int16_t Result() const {
    if (interrupted) return MidiInterrupted;
    if (timedOut) return MidiTimedOut;
    if (escaped) return MidiAborted;
    return 0;
  }
};

// Ports without a device never become ready: such a wait ends at once as timed out.
void MidiPort::TimeCheck(WaitState& wait) {
  if (state.timeoutsOn) wait.timedOut = ElapsedSeconds() > state.timeLimit;
  if (ports_.Absent()) wait.timedOut = true;
}

// The Esc key, and the break recorded by the signal handler (Ctrl-C). A wait that has
// timed out takes no key: the time-out is its result, and a key taken now would be lost
// to whoever looks next.
void MidiPort::KeyCheck(WaitState& wait) {
  if (state.escapeOn && !wait.timedOut && keyboard_.KeyWaiting()) wait.escaped = EscapePressed();
  if (platform::BreakPending()) wait.interrupted = true;
}

uint8_t MidiPort::ReadStatus() {
  return ports_.ReadPort(state.statusPort);
}

uint8_t MidiPort::ReadData() {
  return ports_.ReadPort(state.dataPort);
}

void MidiPort::SetMidiPort(uint16_t base) {
  state.dataPort = base;
  state.statusPort = static_cast<uint16_t>(base + 1);
  state.commandPort = static_cast<uint16_t>(base + 1);
}

bool MidiPort::EscapePressed() {
  return kwm::EscapePressed(keyboard_);
}

bool MidiPort::MidiCanWrite() {
  return (ReadStatus() & kCannotWrite) == 0;
}

bool MidiPort::MidiCanRead() {
  return (ReadStatus() & kNothingToRead) == 0;
}

int16_t MidiPort::SendMidiCommand(uint8_t command, bool waitForAcknowledge) {
  if (state.timeoutsOn) StartTimer();
  WaitState wait;
  if (!MidiCanWrite()) {
    do {
      if (MidiCanRead()) ReadData();  // bytes arriving now are lost
      TimeCheck(wait);
      KeyCheck(wait);
    } while (!MidiCanWrite() && !wait.Ended());
  }
  if (wait.Ended()) return wait.Result();

  ports_.DisableInterrupts();
  ports_.WritePort(state.commandPort, command);
  int16_t result = 0;
  if (waitForAcknowledge) {
    // The data register is read without looking at the status: every byte before the
    // acknowledge is dropped.
    uint8_t byte = ReadData();
    while (byte != kMidiAcknowledge && !wait.Ended()) {
      TimeCheck(wait);
      KeyCheck(wait);
      byte = ReadData();
    }
    result = wait.Result();
  }
  ports_.EnableInterrupts();
  return result;
}

int16_t MidiPort::ResetMidi() {
  return SendMidiCommand(kMidiCommandReset, true);
}

int16_t MidiPort::EnterUartMode() {
  int16_t result = SendMidiCommand(kMidiCommandUartMode, true);
  clock_.WaitMilliseconds(state.uartDelay);
  return result;
}

int16_t MidiPort::LeaveUartMode() {
  clock_.WaitMilliseconds(state.uartDelay);
  return SendMidiCommand(kMidiCommandReset, false);
}

// Waits until the interface can take a byte and writes it; no pause after it.
int16_t MidiPort::WriteMidiByte(uint8_t byte) {
  if (state.timeoutsOn) StartTimer();
  ports_.EnableInterrupts();
  WaitState wait;
  if (ReadStatus() & kCannotWrite) {
    // Without a time limit of its own the wait still ends: a device that takes nothing
    // for this long (a serial line held by flow control, say) is not coming back.
    const double giveUp = ClockSeconds() + kLongestWriteWait;
    uint8_t status = 0;
    do {
      status = ReadStatus();
      if ((status & kNothingToRead) == 0) ReadData();  // bytes arriving now are lost
      TimeCheck(wait);
      if (ClockSeconds() > giveUp) wait.timedOut = true;
      KeyCheck(wait);
    } while ((status & kCannotWrite) && !wait.Ended());
  }
  int16_t result = wait.Result();
  if (result == 0) ports_.WritePort(state.dataPort, byte);
  ports_.DisableInterrupts();
  return result;
}

void MidiPort::MessagePause() {
  if (state.messageDelay > 0) clock_.WaitMilliseconds(state.messageDelay);
}

int16_t MidiPort::SendMidiByte(uint8_t byte) {
  int16_t result = WriteMidiByte(byte);
  if (result == 0 && MessageEdge(byte)) MessagePause();
  return result;
}

int16_t MidiPort::ReceiveMidiByte() {
  if (state.timeoutsOn) StartTimer();
  WaitState wait;
  for (;;) {
    bool byteWaiting = false;
    do {
      TimeCheck(wait);
      KeyCheck(wait);
      byteWaiting = (ReadStatus() & kNothingToRead) == 0;
    } while (!byteWaiting && !wait.Ended());
    if (wait.Ended()) return wait.Result();
    uint8_t byte = ReadData();
    // The timer keeps running, so a stream of active sensing cannot stretch the limit.
    if (state.skipActiveSensing && byte == kMidiActiveSensing) continue;
    return byte;
  }
}

int32_t MidiPort::SendMidiBytes(const uint8_t* bytes, uint16_t n) {
  // A recorded break stops a run of messages between two of them, never inside one, so
  // that an open-loop dump ends within one packet and the receiver sees no cut message.
  if (n > 0 && platform::BreakPending()) return MidiInterrupted;
  uint16_t at = 0;
  while (at < n) {
    // A run ends after a 0xF0 or 0xF7 when a pause follows those; else it is the rest.
    uint16_t end = at;
    if (state.messageDelay == 0) {
      end = n;
    } else {
      while (end < n && !MessageEdge(bytes[end])) ++end;
      if (end < n) ++end;
    }
    const int32_t result = WriteMidiBytes(bytes + at, static_cast<size_t>(end - at));
    if (result < 0) return result;
    at = end;
    if (MessageEdge(bytes[end - 1])) MessagePause();
  }
  return n;
}

int32_t MidiPort::WriteMidiBytes(const uint8_t* bytes, size_t n) {
  size_t at = 0;
  while (at < n) {
    at += ports_.WriteBlock(state.dataPort, bytes + at, n - at);
    if (at == n) break;
    int16_t result = WriteMidiByte(bytes[at]);  // waits until the interface has room
    if (result < 0) return result;
    ++at;
  }
  return static_cast<int32_t>(n);
}

int16_t MidiPort::AwaitMidiByteBy(double deadline) {
  for (;;) {
    if (platform::BreakPending()) return MidiInterrupted;
    if (keyboard_.KeyWaiting() && EscapePressed()) return MidiAborted;
    const bool ready = MidiCanRead();
    // The clock is looked at even while bytes keep coming, so that a device that never
    // stops sending (real-time bytes, say) cannot stretch the wait.
    if (ports_.Absent() || ClockSeconds() >= deadline) return MidiTimedOut;
    if (ready) return 0;
  }
}

int16_t MidiPort::ReceiveMidiByteBy(double deadline) {
  const int16_t result = AwaitMidiByteBy(deadline);
  return result < 0 ? result : ReadData();
}

int16_t MidiPort::TakeWaitingMidiByte() {
  if (ports_.Absent() || !MidiCanRead()) return MidiTimedOut;
  return ReadData();
}

double MidiPort::ClockSeconds() {
  return clock_.Seconds();
}

void MidiPort::StartTimer() {
  timerStart_ = ClockSeconds();
}

double MidiPort::ElapsedSeconds() {
  return ClockSeconds() - timerStart_;
}

}  // namespace kwm
