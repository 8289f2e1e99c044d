/*
 * Packs channel, sub-ID and packet number, as given, between the SysEx start and end marks.
 */
#include "sds/handshake.hpp"

#include "formats/sds_layout.hpp"

namespace kwm {

std::array<uint8_t, kHandshakeSize> SdsHandshake(uint8_t channelByte, uint8_t subId,
                                                 uint8_t packetNumber) {
  return {kSysexStart, kNonRealtime, channelByte, subId, packetNumber, kSysexEnd};
}

}  // namespace kwm
