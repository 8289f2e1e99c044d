#pragma once
// The bytes that arrive on a MIDI link, one at a time, for a protocol that looks at each:
// they are taken from the link in runs into the reader's own buffer (nothing allocated).
#include <cstdint>

#include "core/errors.hpp"
#include "midi/link.hpp"
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"

namespace kwm {

class LinkReader {
 public:
  // The link, the clock its deadlines are counted on and the keyboard whose Esc ends a
  // wait; all three must outlive the reader.
  LinkReader(MidiLink& link, platform::Clock& clock, platform::Keyboard& keyboard)
      : link_(link), clock_(clock), keyboard_(keyboard) {}
  LinkReader(const LinkReader&) = delete;
  LinkReader& operator=(const LinkReader&) = delete;

  // The next byte, waiting for one until the clock reaches `deadline`: kOk with `byte`
  // set, kMidiTimeout at the deadline or when the link has failed, kMidiAbort for Esc or a
  // recorded break. These are looked at before every byte, also while bytes keep coming,
  // so that a device that never stops sending can neither stretch a wait nor keep the user
  // out.
  ErrorCode Next(double deadline, uint8_t& byte);
  // A byte that has arrived, without waiting and without looking at the keys: false when
  // none has.
  bool TakeArrived(uint8_t& byte);
  // Forgets the bytes taken from the link and not given out yet.
  void Drop() { at_ = end_ = 0; }

  // The link read, and the clock and keyboard of the waits.
  MidiLink& Link() { return link_; }
  platform::Clock& Clock() { return clock_; }
  platform::Keyboard& Keyboard() { return keyboard_; }

 private:
  bool Refill();

  MidiLink& link_;
  platform::Clock& clock_;
  platform::Keyboard& keyboard_;
  uint8_t buffer_[64] = {};
  uint8_t at_ = 0;   // the next byte to give out
  uint8_t end_ = 0;  // one past the last byte taken
};

}  // namespace kwm
