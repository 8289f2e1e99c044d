/*
 * Accepts only a six-byte message on the channel whose sub-ID is one of the four handshakes;
 * otherwise the reply is left untouched.
 */
#include "sds/handshake_reply.hpp"

#include "formats/sds_layout.hpp"
#include "sds/handshake.hpp"

namespace kwm {

bool ParseHandshakeReply(std::span<const uint8_t> message, uint8_t channel, HandshakeReply& reply) {
  if (message.size() != 6) return false;
  if (message[0] != kSysexStart || message[1] != kNonRealtime || message[2] != channel)
    return false;
  // A byte of 0x80 or more is a status byte, not a packet number.
  if (message[4] >= 0x80 || message[5] != kSysexEnd) return false;
  const uint8_t subId = message[3];
  if (subId != kSubIdAck && subId != kSubIdNak && subId != kSubIdWait && subId != kSubIdCancel)
    return false;
  reply.subId = subId;
  reply.number = message[4];
  return true;
}

}  // namespace kwm
