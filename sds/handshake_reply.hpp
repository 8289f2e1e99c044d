#pragma once
// The sampler's answers during a dump: ACK, NAK, WAIT and CANCEL, each a six-byte System
// Exclusive message F0 7E channel sub-ID packet F7. Anything else that arrives (another
// SysEx, a message on another channel, a broken one) is no answer at all.
#include <cstdint>
#include <span>

namespace kwm {

struct HandshakeReply {
  uint8_t subId = 0;   // kSubIdAck, kSubIdNak, kSubIdWait or kSubIdCancel
  uint8_t number = 0;  // packet number, 0 to 127
};

// True when the whole message (0xF0 to 0xF7, as the SysEx assembler gives it) is a
// handshake reply on the channel; the reply is filled then.
bool ParseHandshakeReply(std::span<const uint8_t> message, uint8_t channel, HandshakeReply& reply);

}  // namespace kwm
