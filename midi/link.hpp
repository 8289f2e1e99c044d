#pragma once
// A MIDI link as the programs use it: a byte stream both ways between the program and a
// MIDI interface, which a backend provides (midi/mpu401/: an MPU-401 in UART mode, real or
// emulated over a host device; midi/memory/: a device in the same process, for tests).
// The sender's transport and the receiver talk to the sampler through this alone; the
// program's main picks the backend.
//
// Every wait of a link ends at its time limit, by a recorded break (Ctrl-C) and when the
// interface is not there or goes away; the waits of Open and AwaitInput end by the Esc key
// too. Results are error codes: kOk, kMidiAbort (Esc or a break) or kMidiTimeout (the
// time limit, or no interface).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "core/errors.hpp"

namespace kwm {

// The interface's address when the command line names none (/PORT): the usual base of an
// MPU-401.
inline constexpr uint16_t kDefaultMidiPort = 0x330;

// For the waits that only a break or a vanished interface should end.
inline constexpr double kWithoutTimeLimit = std::numeric_limits<double>::infinity();

class MidiLink {
 public:
  virtual ~MidiLink() = default;

  // Makes the interface at `port` (its address, as /PORT gives it; a link without
  // addresses takes any) ready to carry bytes both ways. Bytes that arrived before are
  // dropped. kOk; kMidiAbort (Esc, break); kMidiTimeout at once when no interface is
  // there.
  virtual ErrorCode Open(uint16_t port) = 0;
  // Sends the bytes in order, waiting while the interface has no room for one, each byte
  // at most `limitSeconds` (a backend may give up sooner on an interface that takes nothing
  // for seconds). A break ends such a wait (kMidiAbort), but no send looks for one before
  // it begins: the caller decides where a run of messages may stop. kOk, kMidiAbort or
  // kMidiTimeout.
  virtual ErrorCode Send(std::span<const uint8_t> bytes, double limitSeconds) = 0;
  // Moves bytes that have arrived into `into`, as many as fit, and gives how many; never
  // waits. It gives at least one when a byte has arrived, but may leave others for the
  // next call (an MPU-401 tells only whether one waits): call again until it gives 0.
  virtual size_t TakeWaiting(std::span<uint8_t> into) = 0;
  // Waits until a byte has arrived (kOk) or the clock reaches `deadline` (kMidiTimeout,
  // also at once when the interface is gone); kMidiAbort for Esc or a break. The keys and
  // the break are looked at before the interface, so that a stream of bytes cannot keep
  // the user out.
  virtual ErrorCode AwaitInput(double deadline) = 0;
  // Takes the interface back out of use, as it was before Open, waiting for it at most
  // `limitSeconds` per step. kOk, kMidiAbort (break) or kMidiTimeout.
  virtual ErrorCode Close(double limitSeconds) = 0;
  // True when no interface is there, or it went away (unplugged, hung up).
  virtual bool Failed() = 0;
};

}  // namespace kwm
