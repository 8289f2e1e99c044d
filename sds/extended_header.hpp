#pragma once
// The extended dump header of the Sample Dump extensions, for samples a standard header
// cannot state (lengths and loop points beyond 21 bits, a rate in hertz with a fraction):
//   F0 7E cc 05 05 ss ss ee rrrr ffff llllll(5) aaaaa(5) bbbbb(5) tt nn F7
// sample number (two 7-bit groups), bits, rate in hertz (28-bit integer part and 28-bit
// fraction, four 7-bit groups each), length, loop start and loop end (35 bits, five
// groups each, least significant first), loop type and channel count. The data packets
// that follow are those of a standard dump.
#include <array>
#include <cstdint>
#include <span>

#include "core/sample_header.hpp"

namespace kwm {

inline constexpr uint8_t kSubId2ExtendedHeader = 0x05;
inline constexpr size_t kExtendedHeaderSize = 34;

// Loop types of the extended header beyond forward (0x00), alternating (0x01) and none.
inline constexpr uint8_t kExtendedNoLoop = 0x7F;

// The largest rate in hertz the integer part carries (four 7-bit groups).
inline constexpr int32_t kMaxExtendedRate = (1 << 28) - 1;

// Which header a dump begins with: the standard one, or the extended one for samples the
// standard one cannot state.
enum class DumpHeaderKind : uint8_t { kStandard, kExtended };

std::array<uint8_t, kExtendedHeaderSize> ComposeExtendedHeader(const SampleHeader& header,
                                                               uint8_t channel, uint16_t number);

// True when the extended header states the sample as it is: a width of 1 to 28 bits, a
// sample number up to 16383, a rate up to kMaxExtendedRate, no negative length or loop
// point, at most 127 channels. (Every length a header here holds fits its 35 bits.)
bool ExtendedHeaderFits(const SampleHeader& header, uint16_t sampleNumber);

// True when the message is an extended dump header: the fields go into header (channel,
// number, bits, rate rounded to whole hertz, length, loop, channels). False also for a
// length or loop point beyond what a header here holds (31 bits).
bool IsExtendedHeader(std::span<const uint8_t> message);
bool ParseExtendedHeader(std::span<const uint8_t> message, SampleHeader& header);

}  // namespace kwm
