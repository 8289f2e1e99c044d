// The sending state machine's name after a dump and its extended dump header.
#include "sds/sds_sender.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "formats/sds_layout.hpp"
#include "sds/extended_header.hpp"
#include "tests/support/sample_files.hpp"

namespace kwm::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(std::span<const uint8_t> message) {
  return Bytes(message.begin(), message.end());
}

const Bytes kAck = {0xF0, 0x7E, 0x03, 0x7F, 0x00, 0xF7};
const Bytes kCancel = {0xF0, 0x7E, 0x03, 0x7D, 0x00, 0xF7};

// The name goes once, after a whole dump; the sampler then has kNameLimit to answer it,
// and whatever it answers is passed over; afterwards nothing is under way until the next
// dump begins, so no reply (not even a CANCEL) can end a dump.
TEST(SdsSenderMachine, TheNameFollowsAWholeDumpOnce) {
  SdsSender sender;
  EXPECT_TRUE(sender.Name("Piano 1").empty());  // no dump yet
  const Bytes header = Of(sender.Begin(Header(16, 0), 3, 300));
  EXPECT_EQ(header.size(), kDumpHeaderSize);
  EXPECT_TRUE(sender.Name("Piano 1").empty());  // handed out, not sent
  sender.Sent(0.0);
  EXPECT_TRUE(sender.Name("Piano 1").empty());  // its answer awaited
  sender.Take(kAck, 0.1);
  ASSERT_TRUE(sender.Ready());
  EXPECT_EQ(Of(sender.Name("Piano 1")),
            (Bytes{0xF0, 0x7E, 0x03, 0x05, 0x03, 0x2C, 0x02, 0x00, 0x07, 'P', 'i', 'a', 'n', 'o',
                   ' ', '1', 0xF7}));
  EXPECT_EQ(sender.Phase(), SendPhase::kSending);
  EXPECT_TRUE(sender.Name("Piano 1").empty());  // once
  sender.Sent(0.2);  // the sampler's moment to answer the name
  EXPECT_EQ(sender.Phase(), SendPhase::kAwaiting);
  EXPECT_DOUBLE_EQ(sender.Deadline(), 0.2 + SdsSender::kNameLimit);
  EXPECT_TRUE(sender.Tick(0.2 + SdsSender::kNameLimit).send.empty());  // nothing came
  EXPECT_EQ(sender.Phase(), SendPhase::kIdle);
  EXPECT_TRUE(sender.Take(kCancel, 0.5).send.empty());
  EXPECT_TRUE(sender.Tick(100.0).send.empty());
  EXPECT_FALSE(sender.Failed());
  EXPECT_TRUE(sender.Handshake());  // the dump's figures stay for its report
  // The next dump begins afresh.
  EXPECT_EQ(Of(sender.Begin(Header(16, 0), 3, 301)).size(), kDumpHeaderSize);
  sender.Sent(1.0);
  EXPECT_EQ(sender.Phase(), SendPhase::kAwaiting);
  // A refused dump gets no name.
  sender.Take(kCancel, 1.1);
  ASSERT_TRUE(sender.Failed());
  EXPECT_TRUE(sender.Name("Piano 2").empty());
}

// Whatever the sampler answers to a name, and whenever within the moment it has for it,
// is passed over: the next dump's header is answered by what comes after it.
TEST(SdsSenderMachine, AnAnswerToTheNameIsNoAnswerToTheNextHeader) {
  const Bytes nak = {0xF0, 0x7E, 0x03, 0x7E, 0x00, 0xF7};
  const Bytes wait = {0xF0, 0x7E, 0x03, 0x7C, 0x00, 0xF7};
  const Bytes otherChannel = {0xF0, 0x7E, 0x04, 0x7D, 0x00, 0xF7};
  for (const Bytes& answer : {kAck, nak, kCancel, wait}) {
    for (double after : {0.0, 0.003, 0.040}) {
      SCOPED_TRACE("answer " + std::to_string(answer[3]) + " after " + std::to_string(after));
      SdsSender sender;
      sender.Begin(Header(16, 0), 3, 300);
      sender.Sent(0.0);
      sender.Take(kAck, 0.01);
      ASSERT_FALSE(sender.Name("Piano 1").empty());
      sender.Sent(0.1);
      // Another channel's message is no answer: the moment goes on.
      EXPECT_TRUE(sender.Take(otherChannel, 0.1).send.empty());
      EXPECT_EQ(sender.Phase(), SendPhase::kAwaiting);
      EXPECT_TRUE(sender.Take(answer, 0.1 + after).send.empty());
      EXPECT_EQ(sender.Phase(), SendPhase::kIdle);
      EXPECT_FALSE(sender.Failed());
      // The next dump: its header is acknowledged, closed loop.
      sender.Begin(Header(16, 10), 3, 301);
      sender.Sent(0.2);
      sender.Take(kAck, 0.21);
      EXPECT_TRUE(sender.Ready());
      EXPECT_TRUE(sender.Handshake());
      EXPECT_EQ(sender.Figures().openLoop, OpenLoopReason::kNone);
    }
  }
}

TEST(SdsSenderMachine, TheExtendedHeaderBeginsTheDumpWhenAskedFor) {
  SampleHeader h = Header(24, 3000000);
  h.rate = 96000;
  SdsSender sender;
  EXPECT_EQ(Of(sender.Begin(h, 9, 16383, DumpHeaderKind::kExtended)),
            Of(ComposeExtendedHeader(h, 9, 16383)));
  FieldBuffer standard;
  BuildSdsDumpHeader(standard, Header(16, 10), 9, 16383);
  EXPECT_EQ(Of(sender.Begin(Header(16, 10), 9, 16383)),
            Bytes(standard.bytes, standard.bytes + standard.used));
}

}  // namespace
}  // namespace kwm::test
