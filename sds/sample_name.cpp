/*
 * Composes and reads the name messages of the dump extensions. Composing writes a fixed nine-byte
 * head, then the cut and cleaned name, then the end mark, so a 127-character name fills the buffer
 * exactly: 9 + 127 + 1 = 137. Parsing checks the channel and sample number, skips the language tag
 * by its length byte, and takes the name only when it ends right before F7.
 */
#include "sds/sample_name.hpp"

#include "formats/sds_layout.hpp"

namespace kwm {
namespace {

uint8_t SevenBitCharacter(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return byte >= 0x20 && byte < 0x7F ? byte : static_cast<uint8_t>('?');
}

}  // namespace

NameMessage ComposeNameTransmission(uint8_t channel, uint16_t number, std::string_view name) {
  // Cutting first keeps the length byte under 0x80 and the message inside the buffer.
  if (name.size() > kMaxSampleNameLength) name = name.substr(0, kMaxSampleNameLength);
  NameMessage m;
  // The low 7 bits of the number go first: 300 gives 0x2C, then 0x02.
  const uint8_t head[] = {kSysexStart,
                          kNonRealtime,
                          static_cast<uint8_t>(channel & 0x7F),
                          kSubIdExtensions,
                          kSubId2NameTransmission,
                          static_cast<uint8_t>(number & 0x7F),
                          static_cast<uint8_t>((number >> 7) & 0x7F),
                          0,  // no language tag
                          static_cast<uint8_t>(name.size())};
  for (uint8_t b : head) m.bytes[m.size++] = b;
  for (char c : name) m.bytes[m.size++] = SevenBitCharacter(c);
  m.bytes[m.size++] = kSysexEnd;
  return m;
}

std::array<uint8_t, kNameRequestSize> ComposeNameRequest(uint8_t channel, uint16_t number) {
  return {kSysexStart,
          kNonRealtime,
          static_cast<uint8_t>(channel & 0x7F),
          kSubIdExtensions,
          kSubId2NameRequest,
          static_cast<uint8_t>(number & 0x7F),
          static_cast<uint8_t>((number >> 7) & 0x7F),
          kSysexEnd};
}

bool ParseNameTransmission(std::span<const uint8_t> message, uint8_t channel, uint16_t number,
                           std::string& name) {
  constexpr size_t kTagLengthAt = 7;
  if (message.size() < kTagLengthAt + 3 || message[0] != kSysexStart ||
      message[1] != kNonRealtime || message[2] != channel || message[3] != kSubIdExtensions ||
      message[4] != kSubId2NameTransmission || message.back() != kSysexEnd) {
    return false;
  }
  if ((message[5] | (message[6] << 7)) != number) return false;
  // The tag length at index 7 places the name length after the tag; with no tag, the name length
  // is at index 8.
  const size_t lengthAt = kTagLengthAt + 1 + message[kTagLengthAt];
  if (lengthAt >= message.size() - 1) return false;
  const size_t length = message[lengthAt];
  // The name's bytes must end right before the end mark.
  if (lengthAt + 1 + length != message.size() - 1) return false;
  name.assign(reinterpret_cast<const char*>(message.data() + lengthAt + 1), length);
  return true;
}

}  // namespace kwm
