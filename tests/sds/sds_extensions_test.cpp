// The sample name messages and the extended dump header, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sds/extended_header.hpp"
#include "sds/sample_name.hpp"

namespace kwm::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the composed message into a vector so that whole messages compare with == and index like
// the byte tables below.
Bytes NameMessageBytes(uint8_t channel, uint16_t number, const std::string& name) {
  const NameMessage m = ComposeNameTransmission(channel, number, name);
  return Bytes(m.View().begin(), m.View().end());
}

TEST(SampleName, TransmissionAndRequestByteForByte) {
  // Number 300 goes as two 7-bit bytes, low first: 300 = 2 × 128 + 44, so 0x2C then 0x02. The 0x00
  // is an empty language tag (the tagged case below puts the tag's length there), and 0x07 is the
  // name's length.
  EXPECT_EQ(NameMessageBytes(3, 300, "Piano 1"),
            (Bytes{0xF0, 0x7E, 0x03, 0x05, 0x03, 0x2C, 0x02, 0x00, 0x07, 'P', 'i', 'a', 'n', 'o',
                   ' ', '1', 0xF7}));
  // 16383 is the largest 14-bit number, so both of its bytes are 0x7F; a request carries no name.
  const auto request = ComposeNameRequest(15, 16383);
  EXPECT_EQ(Bytes(request.begin(), request.end()),
            (Bytes{0xF0, 0x7E, 0x0F, 0x05, 0x04, 0x7F, 0x7F, 0xF7}));
}

// Whatever the name holds, the message stays System Exclusive: 7-bit characters, at most
// 127 of them; what the sampler gets back is what it can show.
TEST(SampleName, NamesBecomeWhatASamplerTakes) {
  const struct {
    std::string name;
    std::string sent;
  } cases[] = {
      {"", ""},
      {"Grand Piano C3", "Grand Piano C3"},
      {"Fl\xC3\xBCgel", "Fl??gel"},        // UTF-8 bytes above 0x7F
      {"a\tb\x7F" "c", "a?b?c"},           // control characters and DEL
      {std::string(127, 'x'), std::string(127, 'x')},
      {std::string(200, 'y'), std::string(127, 'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    const Bytes message = NameMessageBytes(0, 7, c.name);
    // Nine bytes precede the name, up to and including its length at index 8, and 0xF7 follows it,
    // hence 10 plus the characters sent.
    ASSERT_EQ(message.size(), 10 + c.sent.size());
    EXPECT_EQ(message[8], c.sent.size());
    // Every byte between the opening 0xF0 and the closing 0xF7 must stay below 0x80 for the
    // message to remain System Exclusive.
    for (size_t i = 1; i + 1 < message.size(); ++i) EXPECT_LT(message[i], 0x80) << i;
    std::string parsed;
    ASSERT_TRUE(ParseNameTransmission(message, 0, 7, parsed));
    EXPECT_EQ(parsed, c.sent);
  }
}

TEST(SampleName, OnlyTheNameOfTheSampleAskedForOnItsChannel) {
  const Bytes good = NameMessageBytes(2, 130, "Bass");
  // Tag length 2, the tag "en", then the name length 4 and "Bass".
  Bytes withTag = {0xF0, 0x7E, 0x02, 0x05, 0x03, 0x02, 0x01, 0x02, 'e', 'n', 0x04,
                   'B',  'a',  's',  's',  0xF7};
  Bytes longer = good;
  longer[8] = 5;  // states more characters than it holds
  const auto requestMessage = ComposeNameRequest(2, 130);
  const Bytes request(requestMessage.begin(), requestMessage.end());
  const struct {
    const char* what;
    Bytes message;
    uint8_t channel;
    uint16_t number;
    bool taken;
  } cases[] = {
      {"the name", good, 2, 130, true},
      {"with a language tag", withTag, 2, 130, true},
      {"another channel", good, 3, 130, false},
      {"another sample", good, 2, 131, false},
      {"a length that does not fit", longer, 2, 130, false},
      {"a request", request, 2, 130, false},
      {"cut short", Bytes(good.begin(), good.begin() + 7), 2, 130, false},
  };
  // Each case starts from "unchanged", so a rejected message must leave the output string
  // untouched.
  for (const auto& c : cases) {
    std::string name = "unchanged";
    EXPECT_EQ(ParseNameTransmission(c.message, c.channel, c.number, name), c.taken) << c.what;
    EXPECT_EQ(name, c.taken ? "Bass" : "unchanged") << c.what;
  }
}

// Sample 5, 8 bits, 4000 Hz, 2^30 samples, loop 2^10 to 2^20 alternating, 2 channels.
const Bytes kExtendedHeader = {
    0xF0, 0x7E, 0x01, 0x05, 0x05, 0x05, 0x00, 0x08,  // channel 1, number 5, 8 bits
    0x20, 0x1F, 0x00, 0x00,                          // 4000 Hz
    0x00, 0x00, 0x00, 0x00,                          // no fraction
    0x00, 0x00, 0x00, 0x00, 0x04,                    // length 2^30
    0x00, 0x08, 0x00, 0x00, 0x00,                    // loop start 2^10
    0x00, 0x00, 0x40, 0x00, 0x00,                    // loop end 2^20
    0x01, 0x02, 0xF7};

TEST(ExtendedHeader, ComposedAndParsedByteForByte) {
  SampleHeader h;
  h.bits = 8;
  h.rate = 4000;
  h.length = 1 << 30;
  h.loopStart = 1 << 10;
  h.loopEnd = 1 << 20;
  h.loopType = LoopAlternating;
  h.channels = 2;
  // Composed for channel 1 and sample 5, which the table holds at indexes 2 and 5.
  const auto composed = ComposeExtendedHeader(h, 1, 5);
  EXPECT_EQ(Bytes(composed.begin(), composed.end()), kExtendedHeader);

  SampleHeader parsed;
  ASSERT_TRUE(ParseExtendedHeader(kExtendedHeader, parsed));
  EXPECT_EQ(parsed.channel, 1);
  EXPECT_EQ(parsed.number, 5);
  EXPECT_EQ(parsed.bits, 8);
  EXPECT_EQ(parsed.rate, 4000);
  EXPECT_EQ(parsed.length, 1 << 30);
  EXPECT_EQ(parsed.loopStart, 1 << 10);
  EXPECT_EQ(parsed.loopEnd, 1 << 20);
  EXPECT_EQ(parsed.loopType, LoopAlternating);
  EXPECT_EQ(parsed.channels, 2);
}

// Each case overwrites one byte of the table. Index 15 is the last fraction byte, 31 the loop
// type, 20 the top byte of the length and 30 the top byte of the loop end.
TEST(ExtendedHeader, FieldsASamplerMaySend) {
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
    bool taken;
    int32_t rate;
    uint8_t loopType;
  } cases[] = {
      {"half a hertz more rounds up", 15, 0x40, true, 4001, LoopAlternating},
      {"forward loop with release", 31, 0x02, true, 4000, LoopForward},
      {"backward loop", 31, 0x40, true, 4000, LoopForward},
      {"one-shot", 31, 0x7F, true, 4000, LoopOff},
      {"backward one-shot", 31, 0x7E, true, 4000, LoopOff},
      {"a length beyond 31 bits", 20, 0x40, false, 0, 0},
      {"a loop end beyond 31 bits", 30, 0x7F, false, 0, 0},
  };
  for (const auto& c : cases) {
    Bytes message = kExtendedHeader;
    message[c.at] = c.value;
    SampleHeader parsed;
    EXPECT_EQ(ParseExtendedHeader(message, parsed), c.taken) << c.what;
    // Rejected messages are checked only for the return value.
    if (!c.taken) continue;
    EXPECT_EQ(parsed.rate, c.rate) << c.what;
    EXPECT_EQ(parsed.loopType, c.loopType) << c.what;
  }
  // Dropping the last two bytes removes the channel count and the closing 0xF7. The header being
  // parsed into is a fresh one.
  EXPECT_FALSE(ParseExtendedHeader(Bytes(kExtendedHeader.begin(), kExtendedHeader.end() - 2),
                                   *std::make_unique<SampleHeader>()));
}

}  // namespace
}  // namespace kwm::test
