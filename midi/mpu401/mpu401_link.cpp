/*
 * Maps the MidiLink calls onto the polling MidiPort driver: each call first sets the driver's
 * shared state (time limit, whether Esc counts) and then runs driver steps, turning negative
 * driver results into error codes through MidiErrorCode with a send or receive fallback.
 */
#include "midi/mpu401/mpu401_link.hpp"

#include <cmath>

namespace kwm {

void Mpu401Link::LimitWaits(double limitSeconds) {
  // An infinite limit (kWithoutTimeLimit) turns the driver's timer off; timeLimit then keeps its
  // old value, which goes unused.
  port_.state.timeoutsOn = std::isfinite(limitSeconds);
  if (port_.state.timeoutsOn) port_.state.timeLimit = limitSeconds;
}

ErrorCode Mpu401Link::Open(uint16_t port) {
  port_.SetMidiPort(port);
  port_.state.timeoutsOn = false;
  port_.state.escapeOn = true;
  // Bytes that came before are nobody's answer.
  while (port_.MidiCanRead()) port_.Ports().ReadPort(port_.state.dataPort);
  ErrorCode result = kOk;
  int16_t r = port_.ResetMidi();
  // A failed reset skips entering UART mode.
  if (r < 0) {
    result = MidiErrorCode(r, kCantSendMidi);
  } else {
    r = port_.EnterUartMode();
    if (r < 0) result = MidiErrorCode(r, kCantSendMidi);
  }
  port_.state.escapeOn = false;
  return result;
}

ErrorCode Mpu401Link::Send(std::span<const uint8_t> bytes, double limitSeconds) {
  LimitWaits(limitSeconds);
  port_.state.escapeOn = false;
  const int32_t r = port_.WriteMidiBytes(bytes.data(), bytes.size());
  return r < 0 ? MidiErrorCode(r, kCantSendMidi) : ErrorCode{kOk};
}

size_t Mpu401Link::TakeWaiting(std::span<uint8_t> into) {
  if (into.empty()) return 0;
  // A negative result (no byte waiting, or no interface) gives 0 rather than an error.
  const int16_t byte = port_.TakeWaitingMidiByte();
  if (byte < 0) return 0;
  into[0] = static_cast<uint8_t>(byte);
  return 1;
}

ErrorCode Mpu401Link::AwaitInput(double deadline) {
  const int16_t r = port_.AwaitMidiByteBy(deadline);
  return r < 0 ? MidiErrorCode(r, kCantReceiveMidi) : ErrorCode{kOk};
}

ErrorCode Mpu401Link::Close(double limitSeconds) {
  LimitWaits(limitSeconds);
  port_.state.escapeOn = false;
  int16_t r = port_.LeaveUartMode();
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  r = port_.ResetMidi();
  if (r < 0) return MidiErrorCode(r, kCantSendMidi);
  return kOk;
}

}  // namespace kwm
