#pragma once
// The sample name messages of the Sample Dump extensions: a name travels after a dump as
//   F0 7E cc 05 03 ss ss tt ll name... F7
// (sample number in two 7-bit groups, language tag length tt always 0, name length ll of
// at most 127 characters), and is asked for with
//   F0 7E cc 05 04 ss ss F7.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kwm {

inline constexpr uint8_t kSubIdExtensions = 0x05;
inline constexpr uint8_t kSubId2NameTransmission = 0x03;
inline constexpr uint8_t kSubId2NameRequest = 0x04;
inline constexpr size_t kMaxSampleNameLength = 127;
inline constexpr size_t kNameRequestSize = 8;
inline constexpr size_t kMaxNameMessageSize = 10 + kMaxSampleNameLength;

// A name transmission composed into a buffer of its own size at most.
struct NameMessage {
  std::array<uint8_t, kMaxNameMessageSize> bytes{};
  size_t size = 0;
  std::span<const uint8_t> View() const { return {bytes.data(), size}; }
};

// The name as a sampler can take it: at most 127 characters, each a 7-bit one (a byte
// above 0x7E or below 0x20 becomes '?': a status byte would break the message).
NameMessage ComposeNameTransmission(uint8_t channel, uint16_t number, std::string_view name);
std::array<uint8_t, kNameRequestSize> ComposeNameRequest(uint8_t channel, uint16_t number);

// True when the message (0xF0 to 0xF7, as the SysEx assembler gives it) is a name
// transmission on the channel for the sample number; the name is filled then. A language
// tag, when a sampler sends one, is passed over.
bool ParseNameTransmission(std::span<const uint8_t> message, uint8_t channel, uint16_t number,
                           std::string& name);

}  // namespace kwm
