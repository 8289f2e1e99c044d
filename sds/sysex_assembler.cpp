/*
 * Feed collects a System Exclusive message in bytes_ from its 0xF0 on, and returns true only at
 * the 0xF7 of one that fit, which Message() then reads.
 */
#include "sds/sysex_assembler.hpp"

#include "formats/sds_layout.hpp"

namespace kwm {
namespace {

constexpr uint8_t kFirstRealtime = 0xF8;

}  // namespace

bool SysexAssembler::Feed(uint8_t byte) {
  if (byte >= kFirstRealtime) return false;
  if (byte == kSysexStart) {
    inMessage_ = true;
    overflowed_ = false;
    bytes_[0] = byte;
    length_ = 1;
    return false;
  }
  if (!inMessage_) {
    length_ = 0;
    return false;
  }
  if (byte & 0x80 && byte != kSysexEnd) {  // a status byte cuts the message off
    Reset();
    return false;
  }
  // A full buffer marks the message lost: later bytes are skipped up to its 0xF7.
  if (length_ == kCapacity) overflowed_ = true;
  if (!overflowed_) bytes_[length_++] = byte;
  if (byte != kSysexEnd) return false;
  inMessage_ = false;
  if (overflowed_) {
    Reset();
    return false;
  }
  return true;
}

}  // namespace kwm
