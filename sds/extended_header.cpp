/*
 * Builds, checks and parses the 34-byte extended dump header, packing each numeric field as 7-bit
 * groups at fixed offsets, least significant first. ComposeExtendedHeader masks fields without
 * complaint, and ExtendedHeaderFits tells whether anything would be lost. ParseExtendedHeader
 * checks the message shape with IsExtendedHeader and rejects values too large for a header before
 * it writes any field.
 */
#include "sds/extended_header.hpp"

#include <cstdint>

#include "formats/sds_layout.hpp"
#include "sds/sample_name.hpp"

namespace kwm {
namespace {

// Byte offsets into the message. Each field's group count is the gap to the next offset, ending
// with the channel count at 32 and F7 at 33.
constexpr size_t kNumberAt = 5;
constexpr size_t kBitsAt = 7;
constexpr size_t kRateAt = 8;
constexpr size_t kFractionAt = 12;
constexpr size_t kLengthAt = 16;
constexpr size_t kLoopStartAt = 21;
constexpr size_t kLoopEndAt = 26;
constexpr size_t kLoopTypeAt = 31;
constexpr size_t kChannelsAt = 32;

template <size_t N>
void PutGroups(std::array<uint8_t, kExtendedHeaderSize>& m, size_t at, uint64_t value) {
  // Bits above the 7 * N kept are dropped; 44100 in four groups is 68, 88, 2, 0.
  for (size_t i = 0; i < N; ++i) m[at + i] = static_cast<uint8_t>((value >> (7 * i)) & 0x7F);
}

uint64_t GetGroups(std::span<const uint8_t> m, size_t at, size_t n) {
  uint64_t value = 0;
  // Each byte's top bit is masked off. Indexes are not checked, and ParseExtendedHeader calls this
  // only after IsExtendedHeader has fixed the size at 34.
  for (size_t i = 0; i < n; ++i) value |= static_cast<uint64_t>(m[at + i] & 0x7F) << (7 * i);
  return value;
}

}  // namespace

std::array<uint8_t, kExtendedHeaderSize> ComposeExtendedHeader(const SampleHeader& header,
                                                               uint8_t channel, uint16_t number) {
  std::array<uint8_t, kExtendedHeaderSize> m{};
  m[0] = kSysexStart;
  m[1] = kNonRealtime;
  m[2] = static_cast<uint8_t>(channel & 0x7F);
  m[3] = kSubIdExtensions;
  m[4] = kSubId2ExtendedHeader;
  PutGroups<2>(m, kNumberAt, number);
  m[kBitsAt] = header.bits;
  PutGroups<4>(m, kRateAt, static_cast<uint32_t>(header.rate));
  // Rates here are whole hertz, so the fraction is always 0.
  PutGroups<4>(m, kFractionAt, 0);
  PutGroups<5>(m, kLengthAt, static_cast<uint32_t>(header.length));
  PutGroups<5>(m, kLoopStartAt, static_cast<uint32_t>(header.loopStart));
  PutGroups<5>(m, kLoopEndAt, static_cast<uint32_t>(header.loopEnd));
  // An unlooped sample is marked with kExtendedNoLoop rather than its own loop type.
  m[kLoopTypeAt] = IsLooped(header) ? header.loopType : kExtendedNoLoop;
  // Masked, so 130 channels would go out as 2; ExtendedHeaderFits rules that out.
  m[kChannelsAt] = static_cast<uint8_t>(header.channels & 0x7F);
  m[kExtendedHeaderSize - 1] = kSysexEnd;
  return m;
}

bool ExtendedHeaderFits(const SampleHeader& header, uint16_t sampleNumber) {
  return header.bits >= 1 && header.bits <= kMaxSdsBits && sampleNumber <= kMaxSdsNumber &&
         header.rate >= 0 && header.rate <= kMaxExtendedRate && header.length >= 0 &&
         header.loopStart >= 0 && header.loopEnd >= 0 && header.channels <= 0x7F;
}

bool IsExtendedHeader(std::span<const uint8_t> message) {
  // The channel byte and the field bytes are not checked.
  return message.size() == kExtendedHeaderSize && message[0] == kSysexStart &&
         message[1] == kNonRealtime && message[3] == kSubIdExtensions &&
         message[4] == kSubId2ExtendedHeader && message.back() == kSysexEnd;
}

bool ParseExtendedHeader(std::span<const uint8_t> message, SampleHeader& header) {
  if (!IsExtendedHeader(message)) return false;
  const uint64_t length = GetGroups(message, kLengthAt, 5);
  const uint64_t loopStart = GetGroups(message, kLoopStartAt, 5);
  const uint64_t loopEnd = GetGroups(message, kLoopEndAt, 5);
  // Checked before any field is stored, so header is untouched when this returns false.
  if (length > INT32_MAX || loopStart > INT32_MAX || loopEnd > INT32_MAX) return false;
  const uint64_t rate = GetGroups(message, kRateAt, 4);
  const uint64_t fraction = GetGroups(message, kFractionAt, 4);
  header.channel = message[2];
  header.number = static_cast<uint16_t>(GetGroups(message, kNumberAt, 2));
  header.bits = message[kBitsAt];
  // The 28-bit fraction rounds half up: a fraction of 2^27 or more adds 1 hertz, so 44100 with
  // fraction 2^27 gives 44101.
  header.rate = static_cast<int32_t>(rate + (fraction >= (uint64_t{1} << 27) ? 1 : 0));
  header.length = static_cast<int32_t>(length);
  header.loopStart = static_cast<int32_t>(loopStart);
  header.loopEnd = static_cast<int32_t>(loopEnd);
  // Release and backward loops play forward or alternating here; one-shots have no loop.
  const uint8_t type = message[kLoopTypeAt];
  // 0x7E and above mean no loop. Below that, odd types alternate and even ones play forward, so
  // 0x02 gives LoopForward.
  header.loopType = type >= 0x7E ? LoopOff : (type & 0x01) ? LoopAlternating : LoopForward;
  // A channel count of 0 reads as 1.
  header.channels = message[kChannelsAt] == 0 ? 1 : message[kChannelsAt];
  return true;
}

}  // namespace kwm
