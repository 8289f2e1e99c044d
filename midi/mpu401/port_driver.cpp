#include "midi/mpu401/port_driver.hpp"

#include "midi/escape_key.hpp"
#include "platform/process.hpp"

namespace kwm {

namespace {

constexpr uint8_t kCannotWrite = 0x40;
constexpr uint8_t kNothingToRead = 0x80;

// Seconds a byte may wait for the interface to take it, whatever the time limit says.
constexpr double kLongestWriteWait = 5.0;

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

int16_t MidiPort::SendMidiCommand(uint8_t command, Acknowledge acknowledge) {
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
  if (acknowledge == Acknowledge::kAwait) {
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
  return SendMidiCommand(kMidiCommandReset, Acknowledge::kAwait);
}

int16_t MidiPort::EnterUartMode() {
  int16_t result = SendMidiCommand(kMidiCommandUartMode, Acknowledge::kAwait);
  clock_.WaitMilliseconds(state.uartDelay);
  return result;
}

int16_t MidiPort::LeaveUartMode() {
  clock_.WaitMilliseconds(state.uartDelay);
  return SendMidiCommand(kMidiCommandReset, Acknowledge::kSkip);
}

// Waits until the interface can take a byte and writes it.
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
