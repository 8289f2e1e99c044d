// The SDS dump protocol through the transport, over a MIDI link in memory with the
// simulated sampler on its far side, and the sender's state machine alone. What the
// MPU-401 link does at the registers is tested in mpu401_link_test.cpp.
#include <signal.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sds/sds_sender.hpp"
#include "tests/midi/midi_fixtures.hpp"
#include "tests/midi/script_cases.hpp"

namespace kwm::test {
namespace {

class SdsTransport : public MemoryMidiTest {
 protected:
  // The dump header sent and acknowledged, so that packets go out closed loop; the bytes
  // sent so far are forgotten. The ACK comes once the header has gone out.
  void StartClosedLoop() {
    device.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7}, 0.2);
    ASSERT_EQ(transport.SendSdsDumpHeader(Header(16, 10)), kOk);
    ASSERT_TRUE(transport.sds.sender.Handshake());
    device.sent.clear();
  }
};

TEST_F(SdsTransport, AckAndCancelCarrySevenBitNumbers) {
  transport.sds.transportChannel = 3;
  EXPECT_EQ(transport.SendSdsAck(130), kOk);
  EXPECT_EQ(transport.SendSdsCancel(0xFFFFFFFFu), kOk);
  EXPECT_EQ(transport.SendSdsAck(127), kOk);
  EXPECT_EQ(device.sent, std::vector<uint8_t>({0xF0, 0x7E, 0x03, 0x7F, 0x02, 0xF7,  //
                                             0xF0, 0x7E, 0x03, 0x7D, 0x7F, 0xF7,  //
                                             0xF0, 0x7E, 0x03, 0x7F, 0x7F, 0xF7}));
}

// One message goes out whole with a pause after its 0xF0 and after its 0xF7, none inside
// it; a pending break keeps a message from starting at all, so none is cut off.
TEST_F(SdsTransport, AMessagePausesAfterItsStartAndEndAndIsNeverCut) {
  const std::vector<uint8_t> ack = {0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7};
  EXPECT_EQ(transport.SendSdsMessage(ack), kOk);
  EXPECT_EQ(device.sent, ack);
  EXPECT_EQ(host.clock.waits, std::vector<int>({50, 50}));
  ASSERT_EQ(device.sentTimes.size(), 6u);
  EXPECT_NEAR(device.sentTimes[1] - device.sentTimes[0], 0.05, 1e-9);
  EXPECT_NEAR(device.sentTimes[5] - device.sentTimes[1], 0.0, 1e-9);
  EXPECT_NEAR(host.clock.now - device.sentTimes[5], 0.05, 1e-9);

  host.clock.waits.clear();
  device.sent.clear();
  EXPECT_EQ(transport.SendSdsMessage({}), kOk);
  EXPECT_TRUE(device.sent.empty());
  EXPECT_TRUE(host.clock.waits.empty());

  RecordedBreaks breaks;
  ::raise(SIGINT);
  EXPECT_EQ(transport.SendSdsMessage(ack), kMidiAbort);
  EXPECT_TRUE(device.sent.empty());
  EXPECT_TRUE(host.clock.waits.empty());
}

// The receiver's answers to the dump header: only a whole handshake reply on the channel
// counts, within 3 s, or 30 s after each WAIT.
TEST_F(SdsTransport, AnswersToTheDumpHeader) {
  using Chunks = std::vector<std::pair<double, std::vector<uint8_t>>>;
  const std::vector<uint8_t> ack = {0xF0, 0x7E, 0x05, 0x7F, 0x00, 0xF7};
  const std::vector<uint8_t> wait = {0xF0, 0x7E, 0x05, 0x7C, 0x00, 0xF7};
  std::vector<uint8_t> tooLong(1024, 0x01);
  tooLong.front() = 0xF0;
  tooLong.back() = 0xF7;
  const struct {
    const char* name;
    Chunks chunks;  // seconds after the header went out, bytes
    ErrorCode result;
    bool handshake;
    OpenLoopReason reason;
    double took;  // seconds the wait lasted, at most
  } cases[] = {
      {"ACK", {{0, ack}}, kOk, true, OpenLoopReason::kNone, 0.1},
      {"ACK naming packet 5",
       {{0, {0xF0, 0x7E, 0x05, 0x7F, 0x05, 0xF7}}},
       kOk,
       true,
       OpenLoopReason::kNone,
       0.1},
      {"nothing", {}, kOk, false, OpenLoopReason::kNoAnswer, 3.1},
      {"CANCEL",
       {{0, {0xF0, 0x7E, 0x05, 0x7D, 0x00, 0xF7}}},
       kHeaderRefused,
       false,
       OpenLoopReason::kNone,
       0.1},
      {"NAK", {{0, {0xF0, 0x7E, 0x05, 0x7E, 0x00, 0xF7}}}, kOk, false, OpenLoopReason::kNak, 0.1},
      {"WAIT, ACK 10 s later", {{0, wait}, {10, ack}}, kOk, true, OpenLoopReason::kNone, 10.1},
      {"WAIT every 20 s, ACK at 50 s",
       {{0, wait}, {20, wait}, {40, wait}, {50, ack}},
       kOk,
       true,
       OpenLoopReason::kNone,
       50.1},
      {"WAIT, CANCEL",
       {{0, wait}, {1, {0xF0, 0x7E, 0x05, 0x7D, 0x00, 0xF7}}},
       kHeaderRefused,
       false,
       OpenLoopReason::kNone,
       1.1},
      {"WAIT, then nothing", {{0, wait}}, kNoAnswer, false, OpenLoopReason::kNone, 30.2},
      {"a data packet",
       {{0, {0xF0, 0x7E, 0x05, 0x02, 0x00, 0xF7}}},
       kOk,
       false,
       OpenLoopReason::kNoAnswer,
       3.1},
      {"another channel",
       {{0, {0xF0, 0x7E, 0x06, 0x7F, 0x00, 0xF7}}},
       kOk,
       false,
       OpenLoopReason::kNoAnswer,
       3.1},
      {"unknown sub-ID",
       {{0, {0xF0, 0x7E, 0x05, 0x10, 0x00, 0xF7}}},
       kOk,
       false,
       OpenLoopReason::kNoAnswer,
       3.1},
      {"clock before, inside and after",
       {{0, {0xF8, 0xF8, 0xF0, 0x7E, 0xF8, 0x05, 0x7F, 0xF8, 0x00, 0xF7, 0xF8}}},
       kOk,
       true,
       OpenLoopReason::kNone,
       0.1},
      {"active sensing inside",
       {{0, {0xFE, 0xF0, 0x7E, 0xFE, 0x05, 0x7F, 0x00, 0xF7}}},
       kOk,
       true,
       OpenLoopReason::kNone,
       0.1},
      {"five-byte ACK",
       {{0, {0xF0, 0x7E, 0x05, 0x7F, 0xF7}}},
       kOk,
       false,
       OpenLoopReason::kNoAnswer,
       3.1},
      {"1024 bytes", {{0, tooLong}}, kOk, false, OpenLoopReason::kNoAnswer, 3.1},
      {"ACK cut short by a new ACK",
       {{0, {0xF0, 0x7E, 0x05, 0x7F, 0xF0, 0x7E, 0x05, 0x7F, 0x00, 0xF7}}},
       kOk,
       true,
       OpenLoopReason::kNone,
       0.1},
      {"ACK broken by a note",
       {{0, {0xF0, 0x7E, 0x05, 0x90, 0x40, 0x7F, 0x00, 0xF7}}},
       kOk,
       false,
       OpenLoopReason::kNoAnswer,
       3.1},
      {"ACK after 2.9 s", {{2.9, ack}}, kOk, true, OpenLoopReason::kNone, 3.0},
      {"ACK after 3.2 s", {{3.2, ack}}, kOk, false, OpenLoopReason::kNoAnswer, 3.1},
      {"ACK in two pieces 1 s apart",
       {{0, {0xF0, 0x7E, 0x05}}, {1, {0x7F, 0x00, 0xF7}}},
       kOk,
       true,
       OpenLoopReason::kNone,
       1.1},
      {"ACK in two pieces 3.5 s apart",
       {{0, {0xF0, 0x7E, 0x05}}, {3.5, {0x7F, 0x00, 0xF7}}},
       kOk,
       false,
       OpenLoopReason::kNoAnswer,
       3.1},
  };
  // The extended dump header is answered as the standard one is.
  for (const DumpHeaderKind kind : {DumpHeaderKind::kStandard, DumpHeaderKind::kExtended}) {
    const size_t headerSize =
        kind == DumpHeaderKind::kExtended ? kExtendedHeaderSize : kDumpHeaderSize;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == DumpHeaderKind::kExtended ? " (extended)" : ""));
      MemoryDevice fresh(host.clock, host.keyboard);
      MidiTransport freshTransport(fresh.link, host.clock, host.keyboard);
      freshTransport.sds.transportChannel = 5;
      freshTransport.sds.headerKind = kind;
      // The header takes 0.1 s to go out (pauses after its 0xF0 and its 0xF7).
      for (const auto& [at, bytes] : c.chunks) fresh.Deliver(bytes, 0.1 + at);
      const double start = host.clock.now + 0.1;
      EXPECT_EQ(freshTransport.SendSdsDumpHeader(Header(16, 100)), c.result);
      EXPECT_LE(host.clock.now - start, c.took);
      EXPECT_EQ(freshTransport.sds.sender.Handshake(), c.handshake);
      EXPECT_EQ(freshTransport.sds.sender.Figures().openLoop, c.reason);
      ASSERT_GE(fresh.sent.size(), headerSize);
      EXPECT_EQ(fresh.sent[3], kind == DumpHeaderKind::kExtended ? 0x05 : 0x01);
      // A dump given up is called off at the sampler too.
      const bool cancelled =
          fresh.sent.size() == headerSize + 6 && fresh.sent[headerSize + 3] == 0x7D;
      EXPECT_EQ(cancelled, c.result == kNoAnswer);
    }
  }
}

TEST_F(SdsTransport, EightySamplesMakeTwoPacketsAndNoEmptyOne) {
  SimulatedSampler sampler;
  device.Attach(sampler);
  std::vector<uint16_t> words = Words(80);
  DumpOutcome o = RunDump(transport, Header(16, 80), words);
  EXPECT_EQ(o.packets, 2u);
  EXPECT_EQ(sampler.packetNumbers, std::vector<uint8_t>({0, 1}));
  EXPECT_EQ(sampler.Samples(), words);
  EXPECT_EQ(sampler.header.length, 80u);
  EXPECT_EQ(sampler.header.period, 22675u);
}

TEST_F(SdsTransport, ALastPacketInPartIsFilledWithZeros) {
  SimulatedSampler sampler;
  device.Attach(sampler);
  DumpOutcome o = RunDump(transport, Header(16, 41), Words(41));
  EXPECT_EQ(o.packets, 2u);
  auto packets = sampler.MessagesWithSubId(0x02);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_TRUE(std::all_of(packets[1].bytes.begin() + 8, packets[1].bytes.begin() + 125,
                          [](uint8_t b) { return b == 0; }));
}

// Every sampler ends with all samples exact, or with an error after which it got a
// CANCEL, each in bounded time; every one with each kind of real-time byte around and in
// its answers. The link is opened once and closed once.
TEST_F(SdsTransport, ScriptedSamplers) {
  const std::vector<uint16_t> words = Words(250);
  for (const ScriptCase& c : ScriptCases()) {
    for (uint8_t realtime : {0x00, 0xF8, 0xFE}) {
      SCOPED_TRACE(std::string(c.name) + " with real-time byte " + std::to_string(realtime));
      MemoryDevice fresh(host.clock, host.keyboard);
      MidiTransport freshTransport(fresh.link, host.clock, host.keyboard);
      SimulatedSampler sampler(c.script);
      sampler.targetPacket = c.target;
      sampler.pause = c.pause;
      sampler.realtime = realtime;
      fresh.Attach(sampler);

      const double start = host.clock.now;
      const DumpOutcome o = RunDump(freshTransport, Header(16, 250), words);
      ExpectScriptedDump(c, o, freshTransport, sampler, host.clock.now - start, words);
      EXPECT_EQ(fresh.link.opens, 1);
      EXPECT_EQ(fresh.link.closes, 1);
    }
  }
}

// The sender's state machine alone, driven in memory as a page or a terminal loop drives
// it: messages reach the sampler at once, an open-loop message takes 0.1 s (the pauses
// after its start and its end), and the sampler's replies are fed as they fall due.
class MemoryDump {
 public:
  explicit MemoryDump(SimulatedSampler& sampler) : sampler_(sampler) {}

  DumpOutcome Run(const SampleHeader& header, const std::vector<uint16_t>& words) {
    DumpOutcome o;
    Send(sender_.Begin(header, header.channel, header.number));
    o.header = Await();
    o.handshake = sender_.Handshake();
    if (o.header != kOk) return o;
    const uint16_t perPacket = SamplesPerPacket(header.bits);
    auto block = std::make_unique<SampleBlock>();
    for (size_t at = 0; at < words.size() && o.data == kOk; at += perPacket) {
      FeedDue();  // what came while the last packet went out
      if (sender_.Failed()) {
        o.data = sender_.Failure();
        break;
      }
      const size_t n = std::min<size_t>(perPacket, words.size() - at);
      std::fill(std::begin(block->words), std::end(block->words), 0);
      std::copy(words.begin() + at, words.begin() + at + n, block->words);
      block->count = static_cast<uint16_t>(n);
      Send(sender_.Packet(header, *block, o.packets++));
      o.data = Await();
    }
    return o;
  }
  const SdsSender& Sender() const { return sender_; }
  double Now() const { return now_; }

 private:
  void Send(std::span<const uint8_t> message) {
    for (uint8_t byte : message) sampler_.Receive(byte, now_);
    if (!sender_.Handshake()) now_ += 0.1;
    sender_.Sent(now_);
  }
  void Handle(const SendStep& step) {
    if (step.resend) {
      Send(step.send);
    } else {
      for (uint8_t byte : step.send) sampler_.Receive(byte, now_);  // a CANCEL
    }
  }
  void FeedDue() {
    while (!sampler_.outgoing.empty() && sampler_.outgoing.front().due <= now_ + 1e-9) {
      const uint8_t byte = sampler_.outgoing.front().byte;
      sampler_.outgoing.pop_front();
      if (input_.Feed(byte)) Handle(sender_.Take(input_.Message(), now_));
    }
  }
  ErrorCode Await() {
    while (sender_.Phase() == SendPhase::kAwaiting) {
      const double deadline = sender_.Deadline();
      if (!sampler_.outgoing.empty() && sampler_.outgoing.front().due < deadline) {
        now_ = std::max(now_, sampler_.outgoing.front().due);
        FeedDue();
      } else {
        now_ = deadline;
        Handle(sender_.Tick(now_));
      }
    }
    return sender_.Failed() ? sender_.Failure() : ErrorCode{kOk};
  }

  SimulatedSampler& sampler_;
  SdsSender sender_;
  SysexAssembler input_;
  double now_ = 0.0;
};

// The same sampler behaviours as through the interface, against the state machine alone.
TEST(SdsSenderMachine, ScriptedSamplers) {
  const std::vector<uint16_t> words = Words(250);
  for (const ScriptCase& c : ScriptCases()) {
    for (uint8_t realtime : {0x00, 0xF8}) {
      SCOPED_TRACE(std::string(c.name) + " with real-time byte " + std::to_string(realtime));
      SimulatedSampler sampler(c.script);
      sampler.targetPacket = c.target;
      sampler.pause = c.pause;
      sampler.realtime = realtime;
      MemoryDump dump(sampler);
      const DumpOutcome o = dump.Run(Header(16, 250), words);
      EXPECT_EQ(o.header, c.header);
      EXPECT_EQ(o.data, c.data);
      EXPECT_LT(dump.Now(), 45.0);
      EXPECT_EQ(dump.Sender().Handshake(), c.handshake);
      EXPECT_EQ(sampler.arrivals, c.arrivals);
      EXPECT_EQ(sampler.checksumErrors + sampler.sequenceErrors + sampler.malformed, 0);
      if (c.data == kOk && c.header == kOk) {
        EXPECT_EQ(sampler.Samples(), words);
      }
      // A dump given up is cancelled for the packet (or header) waited on.
      const bool givenUp =
          c.data == kNoAnswer || c.data == kPacketRejected || c.header == kNoAnswer;
      ASSERT_EQ(sampler.handshakes.size(), givenUp ? 1u : 0u);
      if (givenUp) {
        EXPECT_EQ(sampler.handshakes[0].first, kSubIdCancel);
        EXPECT_EQ(sampler.handshakes[0].second, c.arrivals.empty() ? 0 : c.arrivals.size() - 1);
      }
    }
  }
}

// A break names the last packet that went out; before any, packet 0.
TEST(SdsSenderMachine, CancelNamesTheLastPacketSent) {
  SimulatedSampler sampler(SamplerScript::kSilent);
  SdsSender sender;
  EXPECT_EQ(std::vector<uint8_t>(sender.Cancel().begin(), sender.Cancel().end()),
            (std::vector<uint8_t>{0xF0, 0x7E, 0x00, 0x7D, 0x00, 0xF7}));
  sender.Begin(Header(16, 250), 2, 0);
  sender.Sent(0.0);
  sender.Tick(3.0);  // no answer: open loop
  ASSERT_TRUE(sender.Ready());
  auto block = std::make_unique<SampleBlock>();
  for (uint32_t k = 0; k < 3; ++k) {
    sender.Packet(Header(16, 250), *block, k);
    sender.Sent(3.1 + k);
  }
  const std::span<const uint8_t> cancel = sender.Cancel();
  EXPECT_EQ(std::vector<uint8_t>(cancel.begin(), cancel.end()),
            (std::vector<uint8_t>{0xF0, 0x7E, 0x02, 0x7D, 0x02, 0xF7}));
  EXPECT_TRUE(sender.Failed());
}

TEST_F(SdsTransport, FiguresTellHowTheDumpWent) {
  const struct {
    SamplerScript script;
    OpenLoopReason reason;
    bool late;
    uint32_t closedFrom, resends;
  } cases[] = {
      {SamplerScript::kAckAll, OpenLoopReason::kNone, false, 0, 0},
      {SamplerScript::kNakHeader, OpenLoopReason::kNak, false, 0, 0},
      {SamplerScript::kNakPacketThrice, OpenLoopReason::kNone, false, 0, 3},
      // The ACK comes 0.2 s into the dump: packet 1 is on its way by then.
      {SamplerScript::kLateHeaderAck, OpenLoopReason::kNoAnswer, true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.script));
    MemoryDevice fresh(host.clock, host.keyboard);
    MidiTransport freshTransport(fresh.link, host.clock, host.keyboard);
    SimulatedSampler sampler(c.script);
    sampler.pause = 3.2;
    fresh.Attach(sampler);
    RunDump(freshTransport, Header(16, 250), Words(250));
    EXPECT_EQ(freshTransport.sds.sender.Figures().openLoop, c.reason);
    EXPECT_EQ(freshTransport.sds.sender.Figures().lateAnswer, c.late);
    EXPECT_EQ(freshTransport.sds.sender.Figures().closedFromPacket, c.closedFrom);
    EXPECT_EQ(freshTransport.sds.sender.Figures().resends, c.resends);
  }
}

TEST_F(SdsTransport, NakResendsTheSamePacketNumber) {
  SimulatedSampler sampler(SamplerScript::kNakPacketThrice);
  device.Attach(sampler);
  RunDump(transport, Header(16, 250), Words(250));
  EXPECT_EQ(sampler.packetNumbers, std::vector<uint8_t>({0, 1, 2, 2, 2, 2, 3, 4, 5, 6}));
}

// An ACK that comes while the dump runs open loop makes it closed loop from the next
// packet on; late ACKs of earlier packets are passed over then.
TEST_F(SdsTransport, ALateAckTurnsTheDumpClosedLoop) {
  EXPECT_EQ(transport.SendSdsDumpHeader(Header(16, 250)), kOk);
  ASSERT_FALSE(transport.sds.sender.Handshake());
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 250), *block, 0), kOk);
  device.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7});  // the header's, late
  device.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x01, 0xF7}, 0.01);
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 250), *block, 1), kOk);
  EXPECT_TRUE(transport.sds.sender.Handshake());
  EXPECT_EQ(transport.sds.sender.Figures().closedFromPacket, 1u);
  // Packet 2 waits for its own answer: the ACK of packet 1 came before it.
  device.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x02, 0xF7}, 1.0);
  const double start = host.clock.now;
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 250), *block, 2), kOk);
  EXPECT_GE(host.clock.now - start, 0.99);
  EXPECT_EQ(device.sent.size(), 21u + 3 * 127u);
}

TEST_F(SdsTransport, AnAnswerWithinTwoSecondsNeedsNoResend) {
  StartClosedLoop();
  device.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7}, 1.9);
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 10), *block, 0), kOk);
  EXPECT_EQ(device.sent.size(), 127u);  // sent once
  EXPECT_NEAR(transport.sds.sender.Figures().slowestReply, 1.9, 0.01);
}

// A device that goes away ends every wait for an answer with kMidiTimeout at once.
TEST_F(SdsTransport, AVanishedDeviceEndsEveryReplyWait) {
  const std::vector<uint8_t> wait = {0xF0, 0x7E, 0x00, 0x7C, 0x00, 0xF7};
  StartClosedLoop();
  device.Deliver(wait);
  device.vanishAt = host.clock.now + 1.0;
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 10), *block, 0), kMidiTimeout);
  EXPECT_LT(host.clock.now - device.vanishAt, 0.1);

  MemoryDevice fresh(host.clock, host.keyboard);
  MidiTransport freshTransport(fresh.link, host.clock, host.keyboard);
  fresh.Deliver(wait, 0.1);
  fresh.vanishAt = host.clock.now + 1.0;
  EXPECT_EQ(freshTransport.SendSdsDumpHeader(Header(16, 10)), kMidiTimeout);
}

TEST_F(SdsTransport, ABreakStopsTheDumpBetweenPackets) {
  RecordedBreaks breaks;
  StartClosedLoop();
  ::raise(SIGINT);
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 10), *block, 0), kMidiAbort);
  EXPECT_TRUE(device.sent.empty());  // no message is cut off half-way
}

}  // namespace
}  // namespace kwm::test
