#pragma once
// Turns the raw bytes of a MIDI input into complete System Exclusive messages, the way a
// real link delivers them: real-time bytes (0xF8 to 0xFF) may appear anywhere, even inside
// a message, and are dropped; bytes outside a message are ignored; a new 0xF0 starts the
// message afresh; any other status byte inside a message breaks it off. A message longer
// than the capacity is dropped whole.
#include <cstdint>
#include <span>

namespace kwm {

class SysexAssembler {
 public:
  // Longest message kept, 0xF0 and 0xF7 included (an SDS data packet is 127 bytes).
  static constexpr uint16_t kCapacity = 1024;

  // Takes one received byte; true when it completed a message, which Message() then
  // holds until the next call.
  bool Feed(uint8_t byte);
  std::span<const uint8_t> Message() const { return {bytes_, length_}; }
  // The bytes of the message under way, 0xF0 first; empty between messages. Once the
  // capacity is reached it stays full until the message ends.
  std::span<const uint8_t> Partial() const {
    return {bytes_, inMessage_ ? length_ : uint16_t{0}};
  }
  // Forgets a message under way (after the caller stops listening for a while).
  void Reset() {
    inMessage_ = false;
    overflowed_ = false;
    length_ = 0;
  }

 private:
  uint8_t bytes_[kCapacity] = {};
  uint16_t length_ = 0;
  bool inMessage_ = false;
  bool overflowed_ = false;
};

}  // namespace kwm
