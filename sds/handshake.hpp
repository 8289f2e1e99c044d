#pragma once
// The messages of a MIDI Sample Dump Standard dump that only a MIDI link carries: the
// handshake (ACK, NAK, CANCEL, WAIT, each F0 7E channel sub-ID packet F7) and the Dump
// Request's sub-ID. The dump header and the data packets, which an SDS file holds too,
// are laid out in formats/sds_layout.hpp.
#include <array>
#include <cstdint>

namespace kwm {

inline constexpr uint8_t kSubIdDumpRequest = 0x03;
inline constexpr uint8_t kSubIdAck = 0x7F;
inline constexpr uint8_t kSubIdNak = 0x7E;
inline constexpr uint8_t kSubIdCancel = 0x7D;
inline constexpr uint8_t kSubIdWait = 0x7C;
inline constexpr uint16_t kHandshakeSize = 6;

// A handshake message (ACK, NAK, CANCEL, WAIT): 0xF0 0x7E channel sub-ID packet 0xF7.
std::array<uint8_t, kHandshakeSize> SdsHandshake(uint8_t channelByte, uint8_t subId,
                                                 uint8_t packetNumber);

}  // namespace kwm
