// The packet loops of the SDS codec give, for every width and every byte value, exactly
// what the per-sample definitions SampleToGroups and GroupsToSample give: also for data
// bytes with the top bit set, as a damaged or foreign file holds them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "formats/sds_layout.hpp"

namespace kwm {
namespace {

TEST(PacketCodec, EncodingMatchesTheGroupsOfEverySampleAtEveryWidth) {
  for (uint8_t bits = 1; bits <= kMaxSdsBits; ++bits) {
    const uint8_t perSample = SdsBytesPerSample(bits);
    const uint16_t perPacket = static_cast<uint16_t>(kPacketDataSize / perSample);
    SampleBlock block;
    for (uint32_t first = 0; first < 0x10000; first += perPacket) {
      block.count = perPacket;
      for (uint16_t i = 0; i < perPacket; ++i) {
        block.words[i] = static_cast<uint16_t>(first + i);
      }
      PacketData data;
      EncodePacketData(block, bits, data);
      ASSERT_EQ(data.count, perPacket * perSample);
      for (uint16_t i = 0; i < perPacket; ++i) {
        const std::array<uint8_t, 4> groups = SampleToGroups(block.words[i], bits);
        for (uint8_t g = 0; g < perSample; ++g) {
          ASSERT_EQ(data.bytes[i * perSample + g], groups[g])
              << "bits " << int{bits} << " word " << block.words[i] << " group " << int{g};
        }
      }
    }
  }
}

// Checks one packet's worth of decoded samples against GroupsToSample.
void ExpectDecodedLikeGroupsToSample(const PacketData& data, uint8_t bits) {
  const uint8_t perSample = SdsBytesPerSample(bits);
  SampleBlock block;
  DecodePacketData(data, bits, block);
  ASSERT_EQ(block.count, data.count / perSample);
  for (uint16_t i = 0; i < block.count; ++i) {
    const uint8_t* g = data.bytes + i * perSample;
    const uint16_t expected = GroupsToSample(
        g[0], perSample > 1 ? g[1] : 0, perSample > 2 ? g[2] : 0, perSample > 3 ? g[3] : 0, bits);
    ASSERT_EQ(block.words[i], expected)
        << "bits " << int{bits} << " groups " << int{g[0]} << " " << int{perSample > 1 ? g[1] : 0};
  }
}

TEST(PacketCodec, DecodingMatchesGroupsToSampleForEveryByteValue) {
  for (uint8_t bits = 1; bits <= kMaxSdsBits; ++bits) {
    const uint8_t perSample = SdsBytesPerSample(bits);
    // Every pair of values of the first two groups; the third and fourth run through all
    // values along with them.
    PacketData data;
    data.count = 0;
    for (uint32_t pair = 0; pair < 0x10000; ++pair) {
      const uint8_t groups[4] = {static_cast<uint8_t>(pair >> 8), static_cast<uint8_t>(pair),
                                 static_cast<uint8_t>(pair * 31 >> 4), static_cast<uint8_t>(~pair)};
      // With one byte per sample the second group is the next sample's first.
      for (uint8_t g = 0; g < perSample; ++g) data.bytes[data.count++] = groups[g];
      if (perSample == 1) data.bytes[data.count++] = groups[1];
      if (data.count + perSample * 2 > kPacketDataSize) {
        ExpectDecodedLikeGroupsToSample(data, bits);
        data.count = 0;
      }
    }
    ExpectDecodedLikeGroupsToSample(data, bits);
  }
}

}  // namespace
}  // namespace kwm
