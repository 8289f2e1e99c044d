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

// kMidiAbort for MidiAborted and MidiInterrupted, kMidiTimeout for MidiTimedOut, else
// the fallback.
ErrorCode MidiErrorCode(int32_t portResult, ErrorCode fallback);

inline constexpr uint8_t kMidiCommandReset = 0xFF;
inline constexpr uint8_t kMidiCommandUartMode = 0x3F;
inline constexpr uint8_t kMidiAcknowledge = 0xFE;

// The port settings; each MidiPort starts with these defaults.
struct MidiPortState {
  double timeLimit = 3.0;    // seconds a wait may last while timeoutsOn
  bool timeoutsOn = false;   // waits end after timeLimit
  bool escapeOn = true;      // waits end when Esc is pressed
  uint16_t uartDelay = 100;  // ms paused after entering and before leaving UART mode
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

  // Each gives 0, or MidiAborted, MidiTimedOut or MidiInterrupted. Reset and entering
  // UART mode wait for the interface's acknowledge; leaving UART mode does not.
  int16_t ResetMidi();
  int16_t EnterUartMode();
  int16_t LeaveUartMode();
  // A byte received before the clock reaches `deadline` (ClockSeconds), or MidiTimedOut
  // (also at once when no device is there), MidiAborted (Esc, checked whatever escapeOn
  // says) or MidiInterrupted. Every byte counts, real-time bytes too.
  int16_t ReceiveMidiByteBy(double deadline);
  // 0 once a byte is waiting, as ReceiveMidiByteBy would take it, without taking it; or
  // what ReceiveMidiByteBy gives when it ends without one.
  int16_t AwaitMidiByteBy(double deadline);
  // A byte that is waiting now, or MidiTimedOut when none is: never waits.
  int16_t TakeWaitingMidiByte();
  // Writes the bytes in order, whole runs in one go where the interface takes them, else
  // one at a time as it has room; bytes arriving while it has none are lost. No pauses,
  // and no look for a break before the first byte: the caller decides where a run of
  // messages may stop. n, or the MidiAborted, MidiTimedOut or MidiInterrupted that ended
  // a byte's wait for room; a byte waits at most 5 s, also while timeoutsOn is off.
  int32_t WriteMidiBytes(const uint8_t* bytes, size_t n);

  // Seconds on the port's clock.
  double ClockSeconds();
  void StartTimer();
  double ElapsedSeconds();

  platform::PortIo& Ports() { return ports_; }

 private:
  struct WaitState;
  void TimeCheck(WaitState& wait);
  void KeyCheck(WaitState& wait);
  uint8_t ReadStatus();
  uint8_t ReadData();
  enum class Acknowledge { kAwait, kSkip };
  int16_t SendMidiCommand(uint8_t command, Acknowledge acknowledge);
  int16_t WriteMidiByte(uint8_t byte);

  platform::PortIo& ports_;
  platform::Clock& clock_;
  platform::Keyboard& keyboard_;
  double timerStart_ = 0.0;
};

}  // namespace kwm
