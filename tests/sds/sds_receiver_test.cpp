// The receiving state machine against the sending sampler, in memory: the link carries
// bytes on a timeline, the SysEx assembler cuts them into messages, and the replies go
// straight back to the sampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sds/sds_receiver.hpp"
#include "sds/sysex_assembler.hpp"
#include "formats/sds_layout.hpp"
#include "sds/handshake.hpp"
#include "tests/support/sending_sampler.hpp"

namespace kwm::test {
namespace {

// Everything one simulated dump leaves behind: the request sent, the samples the receiver
// delivered step by step, how the dump ended, and the receiver's own counters, read after the
// loop.
struct LinkOutcome {
  std::vector<uint8_t> request;
  std::vector<uint16_t> words;  // samples stored, in order
  bool complete = false;
  ReceiveFailure failure = ReceiveFailure::kNone;
  double endTime = 0;  // when the receiver finished
  SampleHeader header;
  uint32_t packets = 0;
  uint32_t resends = 0;
};

// Runs a whole dump between the sampler and a receiver. escAt >= 0: the user ends the
// dump at that time. listenStart: when a listening receiver's sampler starts by itself.
LinkOutcome RunLink(SendingSampler& sampler, const ReceiveSettings& settings, double escAt = -1,
                    double listenStart = 0.5) {
  LinkOutcome out;
  SdsReceiver receiver(settings);
  SysexAssembler assembler;
  // Simulated time in seconds, advanced only by the loop below.
  double now = 0;
  // Each reply byte reaches the sampler stamped with the current time.
  auto toSampler = [&](std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) sampler.Receive(b, now);
  };
  auto request = receiver.Start(now);
  out.request.assign(request.begin(), request.end());
  toSampler(request);
  // A requesting receiver's sampler answers the request; a listening one starts by itself at
  // listenStart.
  bool started = !settings.listen;
  // The 120-second bound stops a run whose receiver never finishes, as happens when a listening
  // receiver hears no dump.
  while (!receiver.Finished() && now < 120) {
    if (!started && now >= listenStart) {
      sampler.StartDump(now);
      started = true;
    }
    // The user's escape sends the receiver's CANCEL bytes and leaves the loop at once, without
    // waiting for Finished.
    if (escAt >= 0 && now >= escAt) {
      toSampler(receiver.Cancel());
      break;
    }
    sampler.Tick(now);
    ReceiveStep step;
    // A due byte goes through the assembler, and only a completed message reaches Take. A partial
    // message skips the rest of the pass, since there is no step to handle.
    if (!sampler.outgoing.empty() && sampler.outgoing.front().due <= now) {
      const uint8_t byte = sampler.outgoing.front().byte;
      sampler.outgoing.pop_front();
      if (!assembler.Feed(byte)) continue;
      step = receiver.Take(assembler.Message(), now);
    } else {
      // With no byte due, time moves on by 10 ms or to the next byte's due time, whichever comes
      // first, and Tick lets the receiver check its time limits.
      double next = now + 0.01;
      if (!sampler.outgoing.empty()) next = std::min(next, sampler.outgoing.front().due);
      now = next;
      step = receiver.Tick(now);
    }
    toSampler(step.reply);
    const SampleBlock& block = receiver.Samples();
    // The block holds the latest step's samples; only the first step.samples words are new.
    out.words.insert(out.words.end(), block.words, block.words + step.samples);
    // Completion and failure are only set here, never cleared, so the outcome keeps what was last
    // reported.
    if (step.complete) out.complete = true;
    if (step.failure != ReceiveFailure::kNone) out.failure = step.failure;
  }
  out.endTime = now;
  out.header = receiver.Header();
  out.packets = receiver.PacketsReceived();
  out.resends = receiver.ResendsAsked();
  return out;
}

// The pattern dump with a loop from sample 10 to the last sample, which the tests read back from
// the header.
DumpPlan Plan(uint8_t bits, int samples) {
  DumpPlan plan = PatternPlan(bits, samples);
  plan.loopStart = 10;
  plan.loopEnd = static_cast<uint32_t>(samples - 1);
  return plan;
}

// The receiver's replies as (sub-ID, number) pairs.
std::vector<std::pair<uint8_t, uint8_t>> Replies(const SendingSampler& sampler) {
  // Only 6-byte messages count: the handshake replies, each with a sub-ID and a packet number. The
  // 7-byte dump request is left out.
  std::vector<std::pair<uint8_t, uint8_t>> r;
  for (const ReceivedReply& m : sampler.replies)
    if (m.bytes.size() == 6) r.push_back({m.SubId(), m.Number()});
  return r;
}

int Count(const SendingSampler& sampler, uint8_t subId, uint8_t number) {
  int n = 0;
  for (auto [s, k] : Replies(sampler)) n += s == subId && k == number;
  return n;
}

TEST(ReceiverProtocol, EveryWidthArrivesExactInItsTopSixteenBits) {
  for (uint8_t bits : {8, 12, 16, 20, 24, 28}) {
    SCOPED_TRACE("bits " + std::to_string(bits));
    SendingSampler sampler(Plan(bits, 1000));
    const LinkOutcome out = RunLink(sampler, {});
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(out.words, sampler.Top16());
    EXPECT_EQ(out.header.bits, bits);
    EXPECT_EQ(out.header.length, 1000);
    EXPECT_EQ(out.header.loopStart, 10);
    EXPECT_EQ(out.header.loopEnd, 999);
    EXPECT_EQ(out.header.rate, 44099);  // 10^9 / 22,676 ns
    EXPECT_EQ(static_cast<int>(out.packets), sampler.PacketCount());
    // ACK 0 for the header, then one ACK per packet with its number, nothing else.
    const auto replies = Replies(sampler);
    // One ACK for the header plus one per packet, so any NAK or extra handshake message breaks the
    // count.
    ASSERT_EQ(replies.size(), out.packets + 1);
    EXPECT_EQ(replies[0], std::make_pair(kSubIdAck, uint8_t{0}));
    for (uint32_t k = 0; k < out.packets; ++k) {
      // Packet numbers are 7 bits, so the ACK for packet k carries k mod 128.
      EXPECT_EQ(replies[k + 1], std::make_pair(kSubIdAck, static_cast<uint8_t>(k % 128)));
    }
    // The sampler never had to give up waiting for a reply.
    EXPECT_EQ(sampler.replyTimeouts, 0);
  }
}

TEST(ReceiverProtocol, DumpRequestBytes) {
  struct Case {
    uint8_t channel;
    uint16_t number;
    std::vector<uint8_t> bytes;
  };
  // The sample number goes low 7 bits first: 300 gives 0x2C, 0x02 and 16383 gives 0x7F, 0x7F.
  const std::vector<Case> cases = {
      {0, 0, {0xF0, 0x7E, 0x00, 0x03, 0x00, 0x00, 0xF7}},
      {4, 300, {0xF0, 0x7E, 0x04, 0x03, 0x2C, 0x02, 0xF7}},
      {15, 16383, {0xF0, 0x7E, 0x0F, 0x03, 0x7F, 0x7F, 0xF7}},
  };
  for (const Case& c : cases) {
    SdsReceiver receiver({c.channel, c.number, false});
    auto request = receiver.Start(0);
    EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.end()), c.bytes);
  }
  // A listening receiver sends no request and waits for the sampler.
  SdsReceiver listening({0, 0, true});
  EXPECT_TRUE(listening.Start(0).empty());
}

// What the sampler or the link does, and how the dump ends.
TEST(ReceiverProtocol, SamplerBehaviours) {
  struct Case {
    std::string name;
    SendScript script;
    bool noise;
    bool complete;
    ReceiveFailure failure;
    uint32_t resends;
  };
  const std::vector<Case> cases = {
      {"open loop", SendScript::kOpenLoop, false, true, ReceiveFailure::kNone, 0},
      {"noise under handshake", SendScript::kHandshake, true, true, ReceiveFailure::kNone, 0},
      {"noise in open loop", SendScript::kOpenLoop, true, true, ReceiveFailure::kNone, 0},
      {"bad checksum", SendScript::kBadChecksumOnce, false, true, ReceiveFailure::kNone, 1},
      {"repeated packet", SendScript::kRepeatPacket, false, true, ReceiveFailure::kNone, 0},
      {"cancel", SendScript::kCancelAt, false, false, ReceiveFailure::kCancelled, 0},
      {"stall", SendScript::kStallAt, false, false, ReceiveFailure::kStalled, 0},
      {"lost packet in open loop", SendScript::kSkipPacket, false, false,
       ReceiveFailure::kStalled, 0},
      {"no answer", SendScript::kNoAnswer, false, false, ReceiveFailure::kNoHeader, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendingSampler sampler(Plan(16, 600), c.script);
    sampler.noise = c.noise;
    // Here each byte takes kMidiByteSeconds to cross the link, instead of the sampler's own
    // setting.
    sampler.byteSeconds = kMidiByteSeconds;
    const LinkOutcome out = RunLink(sampler, {});
    EXPECT_EQ(out.complete, c.complete);
    EXPECT_EQ(out.failure, c.failure);
    // Only the bad checksum makes the receiver ask for a resend.
    EXPECT_EQ(out.resends, c.resends);
    if (c.complete) {
      EXPECT_EQ(out.words, sampler.Top16());
    }
    EXPECT_EQ(sampler.replyTimeouts, 0);
  }
}

TEST(ReceiverProtocol, BadChecksumIsAnsweredWithNakAndTheResendTaken) {
  SendingSampler sampler(Plan(16, 600), SendScript::kBadChecksumOnce);
  const LinkOutcome out = RunLink(sampler, {});
  // The bad checksum falls on packet 2: it gets one NAK, then one ACK for its resend.
  EXPECT_EQ(Count(sampler, kSubIdNak, 2), 1);
  EXPECT_EQ(Count(sampler, kSubIdAck, 2), 1);
  EXPECT_EQ(out.words, sampler.Top16());
}

TEST(ReceiverProtocol, RepeatedPacketIsAckedAgainAndStoredOnce) {
  SendingSampler sampler(Plan(16, 600), SendScript::kRepeatPacket);
  const LinkOutcome out = RunLink(sampler, {});
  // The sampler sends one packet twice. The receiver ACKs packet 2 both times but counts and
  // stores it once.
  EXPECT_EQ(sampler.packetsSent, sampler.PacketCount() + 1);
  EXPECT_EQ(Count(sampler, kSubIdAck, 2), 2);
  EXPECT_EQ(out.packets, static_cast<uint32_t>(sampler.PacketCount()));
  EXPECT_EQ(out.words, sampler.Top16());
}

TEST(ReceiverProtocol, TimeLimitsEndTheDumpWithinASecond) {
  {
    SendingSampler sampler(Plan(16, 600), SendScript::kNoAnswer);
    const LinkOutcome out = RunLink(sampler, {});
    // With no answer, the receiver gives up after kHeaderLimit but within a second of it, and
    // sends nothing.
    EXPECT_GE(out.endTime, SdsReceiver::kHeaderLimit);
    EXPECT_LT(out.endTime, SdsReceiver::kHeaderLimit + 1);
    EXPECT_TRUE(Replies(sampler).empty());
  }
  {
    // The third packet never comes: 2 s after the second one's ACK the dump ends, and
    // the sampler is told with a CANCEL for the packet awaited.
    SendingSampler sampler(Plan(16, 600), SendScript::kStallAt);
    const LinkOutcome out = RunLink(sampler, {});
    // replies[0] is the header's ACK, and replies[1] and replies[2] are the ACKs of packets 0 and
    // 1, so this is the second packet's ACK.
    const double lastAck = sampler.replies[2].time;
    EXPECT_GE(out.endTime, lastAck + SdsReceiver::kPacketLimit);
    EXPECT_LT(out.endTime, lastAck + SdsReceiver::kPacketLimit + 1);
    EXPECT_EQ(Replies(sampler).back(), std::make_pair(kSubIdCancel, uint8_t{2}));
  }
  {
    SendingSampler sampler(Plan(16, 600), SendScript::kCancelAt);
    const LinkOutcome out = RunLink(sampler, {});
    // The sampler's CANCEL ends the dump at once.
    EXPECT_LT(out.endTime, 0.1);
    EXPECT_EQ(Replies(sampler).back().first, kSubIdAck);  // nothing after the CANCEL
  }
}

TEST(ReceiverProtocol, PacketNumbersWrapAfter127) {
  // 12,007 samples at 40 per packet make 300 full packets and one of 7, so the numbers run 0 to
  // 127 twice and then 0 to 44.
  SendingSampler sampler(Plan(16, 40 * 300 + 7));  // 301 packets, the last one partly filled
  const LinkOutcome out = RunLink(sampler, {});
  EXPECT_TRUE(out.complete);
  EXPECT_EQ(out.packets, 301u);
  EXPECT_EQ(out.words, sampler.Top16());
}

TEST(ReceiverProtocol, UnstorableHeadersEndTheDumpWithACancel) {
  struct Case {
    uint8_t bits;
    int64_t length;
  };
  // Widths 0, 29 and 127 and a length of 0 cannot be stored. Each gets a CANCEL numbered 0 as its
  // only reply, and no samples are stored.
  for (const Case& c : {Case{0, 100}, Case{29, 100}, Case{127, 100}, Case{16, 0}}) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, length " + std::to_string(c.length));
    DumpPlan plan = Plan(16, 100);
    plan.bits = c.bits;
    plan.length = c.length;
    SendingSampler sampler(plan);
    const LinkOutcome out = RunLink(sampler, {});
    EXPECT_EQ(out.failure, ReceiveFailure::kUnstorableHeader);
    EXPECT_TRUE(out.words.empty());
    ASSERT_EQ(Replies(sampler).size(), 1u);
    EXPECT_EQ(Replies(sampler)[0], std::make_pair(kSubIdCancel, uint8_t{0}));
  }
}

// A sampler may start with the extended dump header: its data packets are a standard
// dump's. Several channels in it cannot be stored and end the dump with a CANCEL.
TEST(ReceiverProtocol, TheExtendedHeaderIsTakenLikeTheStandardOne) {
  for (const uint8_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    DumpPlan plan = Plan(16, 150);
    plan.extended = true;
    plan.channels = channels;
    plan.period = 31250;  // 32 kHz
    plan.loopType = 1;
    SendingSampler sampler(plan);
    const LinkOutcome out = RunLink(sampler, {});
    // Two channels cannot be stored, so the header's only reply is a CANCEL numbered 0.
    if (channels == 2) {
      EXPECT_EQ(out.failure, ReceiveFailure::kUnstorableHeader);
      EXPECT_EQ(Replies(sampler), (std::vector<std::pair<uint8_t, uint8_t>>{{kSubIdCancel, 0}}));
      continue;
    }
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(out.words, sampler.Top16());
    EXPECT_EQ(out.header.rate, 32000);
    EXPECT_EQ(out.header.length, 150);
    EXPECT_EQ(out.header.loopStart, 10);
    EXPECT_EQ(out.header.loopEnd, 149);
    // Loop type 1 in the extended header is stored as LoopAlternating.
    EXPECT_EQ(out.header.loopType, LoopAlternating);
  }
}

TEST(ReceiverProtocol, AnotherSampleNumberThanAskedIsAccepted) {
  SendingSampler sampler(Plan(16, 100));
  // The receiver asks for sample 7, but the header that comes names 1234, and the dump is taken
  // under that number.
  sampler.answerNumber = 1234;
  const LinkOutcome out = RunLink(sampler, {0, 7, false});
  EXPECT_TRUE(out.complete);
  EXPECT_EQ(out.header.number, 1234);
}

TEST(ReceiverProtocol, OtherChannelsAreNotOurs) {
  SendingSampler sampler(Plan(16, 100));
  sampler.channel = 3;
  // The sampler on channel 3 never hears the request sent on channel 2, so the header limit ends
  // the dump.
  const LinkOutcome out = RunLink(sampler, {2, 0, false});  // the sampler hears nothing
  EXPECT_EQ(out.failure, ReceiveFailure::kNoHeader);

  // A header on another channel while listening is not the dump awaited.
  SendingSampler other(Plan(16, 100));
  other.channel = 3;
  // The listening receiver ignores the channel-3 header and replies nothing. It stops only at the
  // loop's 120-second bound, with no failure.
  const LinkOutcome listened = RunLink(other, {2, 0, true});
  EXPECT_FALSE(listened.complete);
  EXPECT_EQ(listened.failure, ReceiveFailure::kNone);
  EXPECT_TRUE(Replies(other).empty());
}

TEST(ReceiverProtocol, ListeningSendsNoRequestAndTakesTheDumpWhenItComes) {
  SendingSampler sampler(Plan(20, 500));
  // The sampler starts only 30 simulated seconds in, while the receiver is still waiting.
  const LinkOutcome out = RunLink(sampler, {0, 0, true}, -1, /*listenStart=*/30);
  EXPECT_TRUE(out.request.empty());
  EXPECT_TRUE(out.complete);  // no header limit while listening
  EXPECT_EQ(out.words, sampler.Top16());
  // The first reply is the header's ACK, since no request came before it.
  EXPECT_EQ(sampler.replies.front().SubId(), kSubIdAck);
}

TEST(ReceiverProtocol, UserCancelCarriesTheAwaitedPacket) {
  struct Case {
    std::string name;
    bool listen;
    double escAt;
    std::optional<std::pair<uint8_t, uint8_t>> last;  // the receiver's last message
  };
  // 10 packets at 3,125 bytes/s each way take about 0.43 s.
  const std::vector<Case> cases = {
      {"before the header", false, 0.001, std::make_pair(kSubIdCancel, uint8_t{0})},
      {"listening, before the header", true, 0.2, std::nullopt},
      {"during the dump", false, 0.2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendingSampler sampler(Plan(16, 40 * 20));
    sampler.byteSeconds = kMidiByteSeconds;
    const LinkOutcome out = RunLink(sampler, {0, 0, c.listen}, c.escAt, /*listenStart=*/1);
    EXPECT_FALSE(out.complete);
    const auto replies = Replies(sampler);
    // During the dump, the last reply is a CANCEL carrying the number of the packet awaited, which
    // equals the packets received so far. The reply before it ACKs the previous packet.
    if (c.name == "during the dump") {
      ASSERT_GE(replies.size(), 3u);
      EXPECT_EQ(replies.back(), std::make_pair(kSubIdCancel, static_cast<uint8_t>(out.packets)));
      EXPECT_EQ(replies[replies.size() - 2].second, static_cast<uint8_t>(out.packets - 1));
    } else if (c.last) {
      ASSERT_FALSE(replies.empty());
      EXPECT_EQ(replies.back(), *c.last);
    } else {
      EXPECT_TRUE(replies.empty());
    }
  }
}

TEST(ReceiverProtocol, ACancelWhileListeningBeforeAnyDumpIsNotOurs) {
  SdsReceiver receiver({0, 0, true});
  receiver.Start(0);
  const uint8_t cancel[] = {0xF0, 0x7E, 0x00, 0x7D, 0x00, 0xF7};
  // A CANCEL on the channel before any header is not taken as the end of a dump.
  const ReceiveStep step = receiver.Take(cancel, 1);
  EXPECT_EQ(step.failure, ReceiveFailure::kNone);
  EXPECT_FALSE(receiver.Finished());
  EXPECT_EQ(receiver.Tick(1e6).failure, ReceiveFailure::kNone);  // no limit while listening
}

TEST(ReceiverProtocol, ARepeatedHeaderIsAckedAgainUntilTheFirstPacket) {
  SendingSampler sampler(Plan(16, 200));
  SdsReceiver receiver({0, 0, false});
  receiver.Start(0);
  const std::vector<uint8_t> header = sampler.HeaderBytes(0);
  ASSERT_TRUE(receiver.Take(header, 0).headerTaken);
  // Before any packet, the same header is ACKed again with number 0 but not taken a second time.
  ReceiveStep again = receiver.Take(header, 0.5);
  EXPECT_FALSE(again.headerTaken);
  ASSERT_EQ(again.reply.size(), 6u);
  EXPECT_EQ(again.reply[3], kSubIdAck);
  EXPECT_EQ(again.reply[4], 0);
  // Packet 0 is taken with its 40 samples; from then on the header gets no reply.
  EXPECT_EQ(receiver.Take(sampler.PacketBytes(0), 0.6).samples, 40);
  EXPECT_TRUE(receiver.Take(header, 0.7).reply.empty());  // too late: the dump is under way
}

TEST(ReceiverProtocol, PacketsThatAreNeitherNextNorRepeatAreIgnored) {
  SendingSampler sampler(Plan(16, 200));
  SdsReceiver receiver({0, 0, false});
  receiver.Start(0);
  const std::vector<uint8_t> header = sampler.HeaderBytes(0);
  ASSERT_TRUE(receiver.Take(header, 0).headerTaken);
  // Packet 3 before packet 0: no reply, nothing stored.
  const std::vector<uint8_t> early = sampler.PacketBytes(3);
  ReceiveStep step = receiver.Take(early, 0.1);
  EXPECT_TRUE(step.reply.empty());
  EXPECT_EQ(step.samples, 0);
  // A packet cut to the wrong length with the awaited number: NAK.
  std::vector<uint8_t> cut = sampler.PacketBytes(0);
  // Removing ten bytes from the middle keeps packet 0's number but gives the wrong length, which
  // earns a NAK rather than silence.
  cut.erase(cut.begin() + 20, cut.begin() + 30);
  step = receiver.Take(cut, 0.2);
  ASSERT_EQ(step.reply.size(), 6u);
  EXPECT_EQ(step.reply[3], kSubIdNak);
  // The whole packet 0, sent next, is taken with an ACK and its 40 samples.
  step = receiver.Take(sampler.PacketBytes(0), 0.3);
  EXPECT_EQ(step.samples, 40);
  EXPECT_EQ(step.reply[3], kSubIdAck);
}

}  // namespace
}  // namespace kwm::test
