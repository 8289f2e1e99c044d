#pragma once
// The byte level of the MIDI link: an MPU-401 compatible interface driven in UART mode
// by polling its data and status registers. Every wait can end by a time limit, by the
// Esc key, or by a recorded break (Ctrl-C); results are small signed numbers.
#include <cstddef>
#include <cstdint>

#include "core/errors.hpp"
#include "midi/link.hpp"
#include "midi/mpu401/port_io.hpp"
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"

namespace kwm {

// Port results besides a byte (0 to 255) or a count (0 or more).
inline constexpr int16_t MidiAborted = -1;      // the wait was ended by the Esc key
inline constexpr int16_t MidiTimedOut = -2;     // the wait was ended by the time limit
inline constexpr int16_t MidiInterrupted = -3;  // the wait was ended by a recorded break

// 39 for MidiAborted and MidiInterrupted, 40 for MidiTimedOut, else the fallback.
ErrorCode MidiErrorCode(int32_t portResult, ErrorCode fallback);

inline constexpr uint8_t kMidiCommandReset = 0xFF;
inline constexpr uint8_t kMidiCommandUartMode = 0x3F;
inline constexpr uint8_t kMidiAcknowledge = 0xFE;
inline constexpr uint8_t kMidiActiveSensing = 0xFE;

// The port settings; each MidiPort starts with these defaults.
struct MidiPortState {
  double timeLimit = 3.0;         // seconds a wait may last while timeoutsOn
  bool timeoutsOn = false;        // waits end after timeLimit
  bool escapeOn = true;           // waits end when Esc is pressed
  bool skipActiveSensing = true;  // ReceiveMidiByte drops received 0xFE bytes
  uint16_t uartDelay = 100;       // ms paused after entering and before leaving UART mode
  uint16_t messageDelay = 50;     // ms paused after sending a 0xF0 or 0xF7 byte
  uint16_t dataPort = kDefaultMidiPort;
  uint16_t statusPort = kDefaultMidiPort + 1;
  uint16_t commandPort = kDefaultMidiPort + 1;
};

// One interface behind the given ports, with the clock its waits are timed by and the
// keyboard whose Esc key ends them. The three must outlive the object.
class MidiPort {
 public:
  MidiPort(platform::PortIo& ports, platform::Clock& clock, platform::Keyboard& keyboard)
      : ports_(ports), clock_(clock), keyboard_(keyboard) {}
  MidiPort(const MidiPort&) = delete;
  MidiPort& operator=(const MidiPort&) = delete;

  MidiPortState state;

  // Data register at base; status and command registers at base + 1.
  void SetMidiPort(uint16_t base);

  // Takes one waiting key: true when it is Esc with no further key waiting behind it.
  // False, and nothing taken, when no key is waiting.
  bool EscapePressed();
  bool MidiCanWrite();
  bool MidiCanRead();

  // Each gives 0, or MidiAborted, MidiTimedOut or MidiInterrupted. A byte waits at most
  // 5 s for the interface to take it, also while timeoutsOn is off.
  int16_t SendMidiCommand(uint8_t command, bool waitForAcknowledge);
  int16_t ResetMidi();
  int16_t EnterUartMode();
  int16_t LeaveUartMode();
  int16_t SendMidiByte(uint8_t byte);
  // A byte 0 to 255, or MidiAborted, MidiTimedOut or MidiInterrupted.
  int16_t ReceiveMidiByte();
  // A byte received before the clock reaches `deadline` (ClockSeconds), or MidiTimedOut
  // (also at once when no device is there), MidiAborted (Esc, checked whatever escapeOn
  // says) or MidiInterrupted. Every byte counts, real-time bytes too.
  int16_t ReceiveMidiByteBy(double deadline);
  // 0 once a byte is waiting, as ReceiveMidiByteBy would take it, without taking it; or
  // what ReceiveMidiByteBy gives when it ends without one.
  int16_t AwaitMidiByteBy(double deadline);
  // A byte that is waiting now, or MidiTimedOut when none is: never waits.
  int16_t TakeWaitingMidiByte();
  // n, or the first negative result of SendMidiByte. Whole runs of bytes go to the
  // interface in one go where it takes them; the pause after a 0xF0 or 0xF7 stays.
  int32_t SendMidiBytes(const uint8_t* bytes, uint16_t n);
  // The bytes as SendMidiBytes writes them, without its pauses and without looking for a
  // break first: n, or the first negative result of a byte's wait for the interface.
  int32_t WriteMidiBytes(const uint8_t* bytes, size_t n);

  // Seconds on the port's clock.
  double ClockSeconds();
  void StartTimer();
  double ElapsedSeconds();

  platform::PortIo& Ports() { return ports_; }
  platform::Clock& Clock() { return clock_; }
  platform::Keyboard& Keyboard() { return keyboard_; }

 private:
  struct WaitState;
  void TimeCheck(WaitState& wait);
  void KeyCheck(WaitState& wait);
  uint8_t ReadStatus();
  uint8_t ReadData();
  int16_t WriteMidiByte(uint8_t byte);
  void MessagePause();

  platform::PortIo& ports_;
  platform::Clock& clock_;
  platform::Keyboard& keyboard_;
  double timerStart_ = 0.0;
};

}  // namespace kwm
