#pragma once
// The sampler behaviours every sender is tried against, and what a dump through a
// transport must show for each, whatever link carries it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/midi/midi_fixtures.hpp"

namespace kwm::test {

struct ScriptCase {
  const char* name;
  SamplerScript script;
  int target;    // the packet the script acts on; -1 the header
  double pause;  // seconds, for the scripts that pause
  ErrorCode header, data;
  bool handshake;             // at the end of the dump
  std::vector<int> arrivals;  // how often each packet came
};

// The sampler behaviours every sender is tried against: 250 samples of 16 bits, six full
// packets and a seventh with 10 samples.
inline std::vector<ScriptCase> ScriptCases() {
  const std::vector<int> once(7, 1);
  return {
      {"ACK all", SamplerScript::kAckAll, 1, 0, kOk, kOk, true, once},
      {"silent", SamplerScript::kSilent, 1, 0, kOk, kOk, false, once},
      {"NAK header", SamplerScript::kNakHeader, 1, 0, kOk, kOk, false, once},
      {"CANCEL header", SamplerScript::kCancelHeader, 1, 0, kHeaderRefused, kOk, false, {}},
      {"WAIT then ACK", SamplerScript::kWaitThenAck, 1, 5, kOk, kOk, true, once},
      {"NAK thrice", SamplerScript::kNakPacketThrice, 2, 0, kOk, kOk, true, {1, 1, 4, 1, 1, 1, 1}},
      {"CANCEL fifth",
       SamplerScript::kCancelPacket,
       4,
       0,
       kOk,
       kDumpCancelled,
       true,
       {1, 1, 1, 1, 1}},
      {"one answer on another channel",
       SamplerScript::kOtherChannel,
       1,
       0,
       kOk,
       kOk,
       true,
       {1, 2, 1, 1, 1, 1, 1}},
      {"clock before one answer", SamplerScript::kStrayByte, 1, 0, kOk, kOk, true, once},
      {"ACKs naming the packet before",
       SamplerScript::kAckOldNumber,
       1,
       0,
       kOk,
       kNoAnswer,
       true,
       {6}},
      {"answer paused 0.3 s inside", SamplerScript::kPauseMidReply, 1, 0.3, kOk, kOk, true, once},
      {"answer paused 5 s inside",
       SamplerScript::kPauseMidReply,
       1,
       5,
       kOk,
       kOk,
       true,
       {1, 3, 1, 1, 1, 1, 1}},  // the resends' ACKs queue behind the paused one
      {"WAIT to the header, then nothing",
       SamplerScript::kWaitThenSilent,
       -1,
       0,
       kNoAnswer,
       kOk,
       false,
       {}},
      {"WAIT to a packet, then nothing",
       SamplerScript::kWaitThenSilent,
       3,
       0,
       kOk,
       kNoAnswer,
       true,
       {1, 1, 1, 1}},
      {"silent from packet 4",
       SamplerScript::kSilentFrom,
       4,
       0,
       kOk,
       kNoAnswer,
       true,
       {1, 1, 1, 1, 6}},
      {"no answer to the last packet",
       SamplerScript::kSilentFrom,
       6,
       0,
       kOk,
       kNoAnswer,
       true,
       {1, 1, 1, 1, 1, 1, 6}},
      {"NAK for ever", SamplerScript::kNakForever, 2, 0, kOk, kPacketRejected, true, {1, 1, 6}},
      {"every answer on another channel", SamplerScript::kOtherChannelAll, 1, 0, kOk, kOk, false,
       once},
      {"ACK twice, then NAK",
       SamplerScript::kDoubleAck,
       2,
       0,
       kOk,
       kOk,
       true,
       {1, 1, 1, 2, 1, 1, 1}},
      {"lost ACK, NAK of the next",
       SamplerScript::kLostAck,
       2,
       0,
       kOk,
       kOk,
       true,
       {1, 1, 2, 1, 1, 1, 1}},
      {"header ACK after 3.2 s", SamplerScript::kLateHeaderAck, 1, 3.2, kOk, kOk, true, once},
      {"CANCEL in open loop",
       SamplerScript::kCancelOpenLoop,
       2,
       0,
       kOk,
       kDumpCancelled,
       false,
       {1, 1, 1}},
      {"other messages first", SamplerScript::kUnrelatedAtStart, 1, 0, kOk, kOk, true, once},
      {"answer cut short by a new one", SamplerScript::kCutByNewStart, 1, 0, kOk, kOk, true, once},
      // The header's second ACK came before packet 0 went out: no answer to it.
      {"every ACK twice, NAK of the first packet",
       SamplerScript::kRepeatedAcks,
       0,
       0,
       kOk,
       kOk,
       true,
       {2, 1, 1, 1, 1, 1, 1}},
  };
}

// Every sampler ends with all samples exact, or with an error after which it got a
// CANCEL, each in bounded time (`took` seconds); every way ends with the closing pair.
inline void ExpectScriptedDump(const ScriptCase& c, const DumpOutcome& o, MidiTransport& transport,
                               const SimulatedSampler& sampler, double took,
                               const std::vector<uint16_t>& words) {
  const ErrorCode data = o.data != kOk ? o.data : o.flush;  // the last packet is flushed
  // 7 packets, each up to 6 sends of 2 s, or one wait of 30 s: never more.
  EXPECT_LT(took, 45.0);
  EXPECT_EQ(o.open, kOk);
  EXPECT_EQ(o.header, c.header);
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(o.close, kOk);
  EXPECT_EQ(transport.sds.sender.Handshake(), c.handshake);
  EXPECT_EQ(transport.sds.sender.Figures().lateAnswer, c.script == SamplerScript::kLateHeaderAck);
  EXPECT_EQ(sampler.arrivals, c.arrivals);
  EXPECT_EQ(sampler.checksumErrors, 0);
  EXPECT_EQ(sampler.sequenceErrors, 0);
  EXPECT_EQ(sampler.malformed, 0);
  EXPECT_EQ(sampler.strayBytes, 0);
  if (c.data == kOk && c.header == kOk) {
    EXPECT_EQ(o.packets, 7u);
    EXPECT_EQ(sampler.Samples(), words);
  }
  // A dump given up is cancelled for the packet (or header) waited on.
  if (c.data == kNoAnswer || c.data == kPacketRejected || c.header == kNoAnswer) {
    ASSERT_GE(sampler.handshakes.size(), 3u);
    const auto& cancel = sampler.handshakes[sampler.handshakes.size() - 3];
    EXPECT_EQ(cancel.first, kSubIdCancel);
    EXPECT_EQ(cancel.second, c.arrivals.empty() ? 0 : c.arrivals.size() - 1);
  }
  // Every way ends with the closing ACK and CANCEL, packet 0.
  ASSERT_GE(sampler.handshakes.size(), 2u);
  EXPECT_TRUE(sampler.Closed());
  EXPECT_EQ(sampler.handshakes.back().second, 0);
}

}  // namespace kwm::test
