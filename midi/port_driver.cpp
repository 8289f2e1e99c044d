#include "midi/port_driver.hpp"

#include "platform/host.hpp"
#include "platform/port_io.hpp"
#include "platform/process.hpp"

namespace kwm {

MidiPortState midiPort;

namespace {

using platform::ThePorts;

constexpr uint8_t kCannotWrite = 0x40;
constexpr uint8_t kNothingToRead = 0x80;
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;

double timerStart = 0.0;

// Seconds a byte may wait for the interface to take it, whatever the time limit says.
constexpr double kLongestWriteWait = 5.0;

// The flags of one wait; every pass of a wait loop updates them.
struct WaitState {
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
void TimeCheck(WaitState& wait) {
  if (midiPort.timeoutsOn) wait.timedOut = ElapsedSeconds() > midiPort.timeLimit;
  if (ThePorts().Absent()) wait.timedOut = true;
}

// The Esc key, and the break recorded by the signal handler (Ctrl-C).
void KeyCheck(WaitState& wait) {
  if (midiPort.escapeOn && platform::TheKeyboard().KeyWaiting()) wait.escaped = EscapePressed();
  if (platform::BreakPending()) wait.interrupted = true;
}

uint8_t ReadStatus() {
  return ThePorts().ReadPort(midiPort.statusPort);
}
uint8_t ReadData() {
  return ThePorts().ReadPort(midiPort.dataPort);
}

}  // namespace

void InitMidiPort() {
  midiPort = MidiPortState{};
}

void SetMidiPort(uint16_t base) {
  midiPort.dataPort = base;
  midiPort.statusPort = static_cast<uint16_t>(base + 1);
  midiPort.commandPort = static_cast<uint16_t>(base + 1);
}

bool EscapePressed() {
  platform::Keyboard& keyboard = platform::TheKeyboard();
  if (!keyboard.KeyWaiting()) return false;
  int key = keyboard.ReadKey();
  return key == platform::kKeyEscape && !keyboard.KeyWaiting();
}

bool MidiCanWrite() {
  return (ReadStatus() & kCannotWrite) == 0;
}

bool MidiCanRead() {
  return (ReadStatus() & kNothingToRead) == 0;
}

int16_t SendMidiCommand(uint8_t command, bool waitForAcknowledge) {
  if (midiPort.timeoutsOn) StartTimer();
  WaitState wait;
  if (!MidiCanWrite()) {
    do {
      if (MidiCanRead()) ReadData();  // bytes arriving now are lost
      TimeCheck(wait);
      KeyCheck(wait);
    } while (!MidiCanWrite() && !wait.Ended());
  }
  if (wait.Ended()) return wait.Result();

  ThePorts().DisableInterrupts();
  ThePorts().WritePort(midiPort.commandPort, command);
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
  ThePorts().EnableInterrupts();
  return result;
}

int16_t ResetMidi() {
  return SendMidiCommand(kMidiCommandReset, true);
}

int16_t EnterUartMode() {
  int16_t result = SendMidiCommand(kMidiCommandUartMode, true);
  platform::TheClock().WaitMilliseconds(midiPort.uartDelay);
  return result;
}

int16_t LeaveUartMode() {
  platform::TheClock().WaitMilliseconds(midiPort.uartDelay);
  return SendMidiCommand(kMidiCommandReset, false);
}

namespace {

// Waits until the interface can take a byte and writes it; no pause after it.
int16_t WriteMidiByte(uint8_t byte) {
  if (midiPort.timeoutsOn) StartTimer();
  ThePorts().EnableInterrupts();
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
      KeyCheck(wait);
      if (ClockSeconds() > giveUp) wait.timedOut = true;
    } while ((status & kCannotWrite) && !wait.Ended());
  }
  int16_t result = wait.Result();
  if (result == 0) ThePorts().WritePort(midiPort.dataPort, byte);
  ThePorts().DisableInterrupts();
  return result;
}

bool MessageEdge(uint8_t byte) {
  return byte == kSysexStart || byte == kSysexEnd;
}

void MessagePause() {
  if (midiPort.messageDelay > 0) platform::TheClock().WaitMilliseconds(midiPort.messageDelay);
}

}  // namespace

int16_t SendMidiByte(uint8_t byte) {
  int16_t result = WriteMidiByte(byte);
  if (result == 0 && MessageEdge(byte)) MessagePause();
  return result;
}

int16_t ReceiveMidiByte() {
  if (midiPort.timeoutsOn) StartTimer();
  WaitState wait;
  for (;;) {
    bool byteWaiting = false;
    do {
      KeyCheck(wait);
      TimeCheck(wait);
      byteWaiting = (ReadStatus() & kNothingToRead) == 0;
    } while (!byteWaiting && !wait.Ended());
    if (wait.Ended()) return wait.Result();
    uint8_t byte = ReadData();
    // The timer keeps running, so a stream of active sensing cannot stretch the limit.
    if (midiPort.skipActiveSensing && byte == kMidiActiveSensing) continue;
    return byte;
  }
}

int32_t SendMidiBytes(const uint8_t* bytes, uint16_t n) {
  // A recorded break stops a run of messages between two of them, never inside one, so
  // that an open-loop dump ends within one packet and the receiver sees no cut message.
  if (n > 0 && platform::BreakPending()) return MidiInterrupted;
  uint16_t at = 0;
  while (at < n) {
    // A run ends after a 0xF0 or 0xF7 when a pause follows those; else it is the rest.
    uint16_t end = at;
    if (midiPort.messageDelay == 0) {
      end = n;
    } else {
      while (end < n && !MessageEdge(bytes[end])) ++end;
      if (end < n) ++end;
    }
    while (at < end) {
      at = static_cast<uint16_t>(
          at + ThePorts().WriteBlock(midiPort.dataPort, bytes + at, static_cast<size_t>(end - at)));
      if (at == end) break;
      int16_t result = WriteMidiByte(bytes[at]);  // waits until the interface has room
      if (result < 0) return result;
      ++at;
    }
    if (MessageEdge(bytes[end - 1])) MessagePause();
  }
  return n;
}

int16_t ReceiveMidiByteBy(double deadline) {
  for (;;) {
    if (platform::BreakPending()) return MidiInterrupted;
    if (platform::TheKeyboard().KeyWaiting() && EscapePressed()) return MidiAborted;
    const bool ready = MidiCanRead();
    // The clock is looked at even while bytes keep coming, so that a device that never
    // stops sending (real-time bytes, say) cannot stretch the wait.
    if (ThePorts().Absent() || ClockSeconds() >= deadline) return MidiTimedOut;
    if (ready) return ReadData();
  }
}

int16_t TakeWaitingMidiByte() {
  if (ThePorts().Absent() || !MidiCanRead()) return MidiTimedOut;
  return ReadData();
}

double ClockSeconds() {
  return platform::TheClock().Seconds();
}

void StartTimer() {
  timerStart = ClockSeconds();
}

double ElapsedSeconds() {
  return ClockSeconds() - timerStart;
}

}  // namespace kwm
