// SDS messages: 7-bit fields, sample-word groups, packet data, checksum and the layouts
// of the dump header and the data packet.
#include <gtest/gtest.h>

#include "formats/sds_layout.hpp"
#include "tests/support/format_fixture.hpp"

namespace kwm {
namespace {

using test::Bytes;

// Tests the SDS message building blocks directly, without files: the 14- and 21-bit fields of
// 7-bit groups, splitting a 16-bit sample word into up to four 7-bit groups and joining them
// again, packing samples into a 120-byte packet data area, the packet checksum, and the exact
// bytes of a built dump header and data packet. FieldBuffer is written through used and read back
// through position, so a test resets position to 0 before reading what it wrote. The kept-bits
// mask states which bits of a word survive at each width.
Bytes BufferBytes(const FieldBuffer& buffer) {
  return Bytes(buffer.bytes, buffer.bytes + buffer.used);
}

// The bits of a word that a sample of this width carries through its groups.
uint16_t KeptBits(uint8_t bits) {
  // Widths under 8 keep the top 7 bits, 8 keeps 8, 9 to 14 keep 14, and 15 and up keep 16.
  return bits < 8 ? 0xFE00 : bits == 8 ? 0xFF00 : bits < 15 ? 0xFFFC : 0xFFFF;
}

// Groups go low first: 45351 = 0x27 + 0x62 * 128 + 0x02 * 16384. Values too wide for the field go
// into the top group uncut, and the getters read them back unchanged, as 16384 and 1 << 21 show.
TEST(SdsMessages, SevenBitFieldsLowGroupFirst) {
  const struct {
    uint32_t value;
    bool wide;  // 21-bit field, else 14-bit
    Bytes bytes;
  } cases[] = {
      {5, false, {0x05, 0x00}},
      {16383, false, {0x7F, 0x7F}},
      {16384, false, {0x00, 0x80}},  // the top group is not cut to 7 bits
      {45351, true, {0x27, 0x62, 0x02}},
      {22675, true, {0x13, 0x31, 0x01}},
      {1000, true, {0x68, 0x07, 0x00}},
      {(1u << 21) - 1, true, {0x7F, 0x7F, 0x7F}},
      {1u << 21, true, {0x00, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    FieldBuffer buffer;
    ResetBuffer(buffer);
    if (c.wide) {
      PutSevenBit21(buffer, c.value);
    } else {
      PutSevenBit14(buffer, static_cast<uint16_t>(c.value));
    }
    EXPECT_EQ(BufferBytes(buffer), c.bytes) << c.value;
    // The getters read from position, so it goes back to the field's first byte.
    buffer.position = 0;
    EXPECT_EQ(c.wide ? GetSevenBit21(buffer) : GetSevenBit14(buffer), c.value);
  }
}

// Groups are taken from the top of the word, and the last one is left-aligned: 0x1234 splits into
// 0001001 (0x09), 0001101 (0x0D) and 00; the two low bits of 0xFFFF become 0x60.
TEST(SdsMessages, SampleWordGroups) {
  const struct {
    uint16_t word;
    uint8_t bits;
    uint8_t g1, g2, g3;
  } cases[] = {
      {0x8000, 16, 0x40, 0x00, 0x00}, {0xFFFF, 16, 0x7F, 0x7F, 0x60},
      {0x7FFF, 16, 0x3F, 0x7F, 0x60}, {0x1234, 16, 0x09, 0x0D, 0x00},
      {0xFF00, 8, 0x7F, 0x40, 0x00},
  };
  for (const auto& c : cases) {
    auto groups = SampleToGroups(c.word, c.bits);
    EXPECT_EQ(groups[0], c.g1) << std::hex << c.word;
    EXPECT_EQ(groups[1], c.g2) << std::hex << c.word;
    EXPECT_EQ(groups[2], c.g3) << std::hex << c.word;
    EXPECT_EQ(groups[3], 0);
    EXPECT_EQ(GroupsToSample(c.g1, c.g2, c.g3, 0, c.bits), c.word);
  }
}

TEST(SdsMessages, GroupsToSampleKeepsOnlyTheBitsOfTheWidth) {
  // At 8 bits only the top bit of the second group is kept: 1000000 then 1 gives 0x8100.
  EXPECT_EQ(GroupsToSample(0x40, 0x7F, 0x7F, 0x7F, 8), 0x8100);
  // At 12 bits the two whole groups are kept, 14 bits or 0x81FC, as for every width from 9 to 14.
  EXPECT_EQ(GroupsToSample(0x40, 0x7F, 0x7F, 0x7F, 12), 0x81FC);
  EXPECT_EQ(GroupsToSample(0x40, 0x7F, 0x7F, 0x7F, 16), 0x81FF);
}

// Every word survives the groups at every width, up to the bits the width carries.
TEST(SdsMessages, EveryWordRoundTripsThroughItsGroups) {
  for (uint8_t bits : {1, 7, 8, 9, 12, 14, 15, 16, 20, 21, 22, 24, 28}) {
    uint16_t kept = KeptBits(bits);
    // All 65536 words at each of 13 widths; the fourth group is 0 for every one of them.
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
      auto g = SampleToGroups(static_cast<uint16_t>(w), bits);
      ASSERT_TRUE(g[0] < 128 && g[1] < 128 && g[2] < 128 && g[3] == 0);
      ASSERT_EQ(GroupsToSample(g[0], g[1], g[2], g[3], bits), w & kept)
          << int(bits) << " " << std::hex << w;
    }
  }
}

TEST(SdsMessages, PacketDataRoundTripAtEachWidth) {
  const struct {
    uint8_t bits;
    uint16_t bytesPerSample;
  } cases[] = {{4, 1}, {8, 2}, {14, 2}, {16, 3}, {21, 3}, {24, 4}, {28, 4}};
  for (const auto& c : cases) {
    ASSERT_EQ(SdsBytesPerSample(c.bits), c.bytesPerSample);
    SampleBlock in;
    // Enough samples to fill the 120 data bytes exactly at each width, so data.count must be 120.
    in.count = static_cast<uint16_t>(120 / c.bytesPerSample);
    for (uint16_t i = 0; i < in.count; ++i)
      in.words[i] = static_cast<uint16_t>(0xFF00 - i * 0x0404);
    PacketData data;
    EncodePacketData(in, c.bits, data);
    EXPECT_EQ(data.count, 120);
    SampleBlock out;
    out.signedData = 1;
    DecodePacketData(data, c.bits, out);
    EXPECT_EQ(out.signedData, 1);  // left as it was
    ASSERT_EQ(out.count, in.count);
    for (uint16_t i = 0; i < in.count; ++i) {
      EXPECT_EQ(out.words[i], in.words[i] & KeptBits(c.bits)) << int(c.bits) << " " << i;
    }
  }
}

TEST(SdsMessages, EightBitSamplesTakeTwoBytes) {
  SampleBlock block;
  block.count = 1;
  block.words[0] = 0xFF00;
  PacketData data;
  EncodePacketData(block, 8, data);
  // data.count counts bytes: the one 8-bit sample takes two, 0x7F and the remaining bit as 0x40.
  EXPECT_EQ(data.count, 2);
  EXPECT_EQ(data.bytes[0], 0x7F);
  EXPECT_EQ(data.bytes[1], 0x40);
}

TEST(SdsMessages, ChecksumOfAnEmptyPacket) {
  PacketData empty;
  // 0x7C is 0x7E XOR the sub-ID 0x02; both numeric arguments and all 120 data bytes are XORed in,
  // so a 1 in either changes the result to 0x7D.
  EXPECT_EQ(PacketChecksum(empty, 0, 0), 0x7C);
  EXPECT_EQ(PacketChecksum(empty, 0, 1), 0x7D);
  empty.bytes[119] = 0x01;  // padding counts
  EXPECT_EQ(PacketChecksum(empty, 0, 0), 0x7D);
}

TEST(SdsMessages, DumpHeaderBytes) {
  SampleHeader header;
  header.bits = 16;
  header.rate = 44100;
  header.length = 1000;
  header.loopStart = 0;
  header.loopEnd = 999;
  header.loopType = LoopForward;
  FieldBuffer buffer;
  BuildSdsDumpHeader(buffer, header, 0, 5);
  // Bytes after the sub-ID 0x01: number 5, width 16, period 22675 ns (1e9 / 44100 with the
  // fraction dropped), length 1000, loop start 0, loop end 999 as 0x67 0x07 0x00, loop type 0x00
  // for forward, then 0xF7.
  EXPECT_EQ(BufferBytes(buffer),
            (Bytes{0xF0, 0x7E, 0x00, 0x01, 0x05, 0x00, 0x10, 0x13, 0x31, 0x01, 0x68,
                   0x07, 0x00, 0x00, 0x00, 0x00, 0x67, 0x07, 0x00, 0x00, 0xF7}));
}

TEST(SdsMessages, DataPacketLayout) {
  SampleHeader header;
  header.bits = 16;
  header.channel = 3;
  SampleBlock samples;
  samples.count = 2;
  samples.words[0] = 0xFFFF;
  samples.words[1] = 0x8000;
  // The packet number byte is k modulo 128: 300 gives 44.
  for (auto [k, number] : {std::pair<uint32_t, uint8_t>{0, 0}, {127, 127}, {128, 0}, {300, 44}}) {
    FieldBuffer buffer;
    BuildSdsDataPacket(buffer, header, samples, k, 3);
    Bytes bytes = BufferBytes(buffer);
    ASSERT_EQ(bytes.size(), 127u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 11),
              (Bytes{0xF0, 0x7E, 0x03, 0x02, number, 0x7F, 0x7F, 0x60, 0x40, 0x00, 0x00}));
    for (size_t i = 11; i < 125; ++i) ASSERT_EQ(bytes[i], 0) << i;  // unused data bytes
    uint8_t sum = 0;
    for (size_t i = 1; i < 125; ++i) sum ^= bytes[i];
    EXPECT_EQ(bytes[125], sum);  // XOR of everything after 0xF0
    EXPECT_EQ(bytes[126], 0xF7);
  }
}

}  // namespace
}  // namespace kwm
