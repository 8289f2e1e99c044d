/*
 * Hands out link bytes one at a time from a 64-byte buffer: Next waits through the link's
 * AwaitInput and refills, TakeArrived only refills, and both advance the shared at_/end_ cursor
 * that Drop resets.
 */
#include "midi/link_reader.hpp"

#include "midi/escape_key.hpp"
#include "platform/process.hpp"

namespace kwm {

bool LinkReader::Refill() {
  if (at_ < end_) return true;
  at_ = 0;
  end_ = static_cast<uint8_t>(link_.TakeWaiting(buffer_));
  return end_ > 0;
}

ErrorCode LinkReader::Next(double deadline, uint8_t& byte) {
  for (;;) {
    if (at_ < end_) {
      // The link's own wait looks at these; bytes already taken get the same looks.
      if (platform::BreakPending() || EscapePressed(keyboard_)) return kMidiAbort;
      if (link_.Failed() || clock_.Seconds() >= deadline) return kMidiTimeout;
      byte = buffer_[at_++];
      return kOk;
    }
    const ErrorCode waited = link_.AwaitInput(deadline);
    if (waited != kOk) return waited;
    // A Refill that finds nothing just loops back to wait again.
    Refill();
  }
}

bool LinkReader::TakeArrived(uint8_t& byte) {
  if (!Refill()) return false;
  byte = buffer_[at_++];
  return true;
}

}  // namespace kwm
