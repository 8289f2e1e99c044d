// The SDS dump protocol against the in-memory interface and the simulated sampler.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "tests/midi/midi_fixtures.hpp"

namespace kwm::test {
namespace {

class SdsTransport : public FakeMidiTest {};

TEST(MidiErrorCodes, MapPortResults) {
  EXPECT_EQ(MidiErrorCode(MidiAborted, kCantSendMidi), kMidiAbort);
  EXPECT_EQ(MidiErrorCode(MidiInterrupted, kCantSendMidi), kMidiAbort);
  EXPECT_EQ(MidiErrorCode(MidiTimedOut, kCantReceiveMidi), kMidiTimeout);
  EXPECT_EQ(MidiErrorCode(MidiOverflow, kCantReceiveMidi), kCantReceiveMidi);
  EXPECT_EQ(MidiErrorCode(-7, kCantSendMidi), kCantSendMidi);
}

TEST_F(SdsTransport, ClassifiesReplies) {
  sdsTransport.transportChannel = 5;
  const struct {
    std::vector<uint8_t> bytes;
    uint16_t expected;
  } cases[] = {
      {{}, 0},
      {{0xF0, 0x7E, 0x05, 0x7F, 0x03, 0xF7}, 0x037F},
      {{0xF0, 0x7E, 0x05, 0x7C, 0x00, 0xF7}, 0x007C},
      {{0xF0, 0x7E, 0x05, 0x02, 0x09, 0xF7}, 0x0902},
      {{0xF0, 0x7E, 0x06, 0x7F, 0x03, 0xF7}, 1},  // another channel
      {{0xF0, 0x7F, 0x05, 0x7F, 0x03, 0xF7}, 1},  // real-time, not non-real-time
      {{0xF8, 0xF0, 0x7E, 0x05, 0x7F, 0x03}, 1},  // stray byte first
      {{0xF0, 0x7E, 0x05, 0x01, 0x03, 0xF7}, 2},  // a dump header is no reply
      {{0xF0, 0x7E, 0x05, 0x7F, 0xF7}, 0xF77F},   // five bytes: byte 5 is the 0xF7
      {{0xF0, 0x7E, 0x05, 0xF7}, 2},
      {{0xF0, 0x7E, 0xF7}, 1},
      {{0xF7}, 1},
  };
  for (const auto& c : cases) {
    FieldBuffer buffer;
    std::copy(c.bytes.begin(), c.bytes.end(), buffer.bytes);
    buffer.used = static_cast<uint16_t>(c.bytes.size());
    EXPECT_EQ(ClassifySdsReply(buffer), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(SdsTransport, AckAndCancelCarrySevenBitNumbers) {
  sdsTransport.transportChannel = 3;
  EXPECT_EQ(SendSdsAck(130), kOk);
  EXPECT_EQ(SendSdsCancel(0xFFFFFFFFu), kOk);
  EXPECT_EQ(SendSdsAck(127), kOk);
  EXPECT_EQ(port.sent, std::vector<uint8_t>({0xF0, 0x7E, 0x03, 0x7F, 0x02, 0xF7,  //
                                             0xF0, 0x7E, 0x03, 0x7D, 0x7F, 0xF7,  //
                                             0xF0, 0x7E, 0x03, 0x7F, 0x7F, 0xF7}));
}

TEST_F(SdsTransport, ReceivesMessagesUpTo1023Bytes) {
  const struct {
    int length;
    ErrorCode result;
    uint16_t used;
  } cases[] = {{6, kOk, 6}, {1023, kOk, 1023}, {1024, kCantReceiveMidi, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    FakeMidiPort fresh(host.clock);
    platform::ScopedPorts use(fresh);
    std::vector<uint8_t> message(static_cast<size_t>(c.length), 0x01);
    message.front() = 0xF0;
    message.back() = 0xF7;
    fresh.Deliver(message);
    auto buffer = std::make_unique<FieldBuffer>();
    buffer->used = 99;
    buffer->position = 7;
    EXPECT_EQ(ReceiveSdsMessage(*buffer), c.result);
    EXPECT_EQ(buffer->used, c.used);
    if (c.result == kOk) {
      EXPECT_EQ(buffer->position, 0);
    }
  }
}

TEST_F(SdsTransport, OpenDrainsResetsAndEntersUartMode) {
  port.Deliver({0x12, 0x34});
  EXPECT_EQ(OpenSdsTransport(5, 12), kOk);
  EXPECT_EQ(sdsTransport.transportChannel, 5);
  EXPECT_EQ(sdsTransport.transportNumber, 12);
  EXPECT_EQ(port.Waiting(), 0u);
  EXPECT_EQ(port.commands, std::vector<uint8_t>({0xFF, 0x3F}));
  EXPECT_EQ(host.clock.waits, std::vector<int>({100}));
  EXPECT_FALSE(midiPort.escapeOn);
  // The stale bytes were read before the first command went out.
  size_t firstCommand = 0;
  while (port.events[firstCommand].kind != FakeMidiPort::Event::kWrite) ++firstCommand;
  int dataReads = 0;
  for (size_t i = 0; i < firstCommand; ++i)
    if (port.events[i].address == 0x330) ++dataReads;
  EXPECT_EQ(dataReads, 2);
}

TEST_F(SdsTransport, OpenFailures) {
  // A silent interface: only Esc ends the wait, and the key check is off afterwards.
  port.acknowledges = false;
  host.keyboard.keys = {'a', 27};
  EXPECT_EQ(OpenSdsTransport(0, 0), kMidiAbort);
  EXPECT_FALSE(midiPort.escapeOn);
  EXPECT_EQ(port.commands, std::vector<uint8_t>({0xFF}));

  // No device: code 40 at once, without any wait.
  InitMidiPort();
  port.absent = true;
  double start = host.clock.now;
  EXPECT_EQ(OpenSdsTransport(0, 0), kMidiTimeout);
  EXPECT_EQ(host.clock.now, start);

  // No ports installed at all: the same.
  platform::InstallPorts(nullptr);
  InitMidiPort();
  EXPECT_EQ(OpenSdsTransport(0, 0), kMidiTimeout);
}

TEST_F(SdsTransport, OpenEndsOnABreak) {
  RecordedBreaks breaks;
  port.acknowledges = false;
  ::raise(SIGINT);
  EXPECT_EQ(OpenSdsTransport(0, 0), kMidiAbort);
}

TEST_F(SdsTransport, DumpHeaderUsesTheTransportChannelAndNumber) {
  sdsTransport.transportChannel = 5;
  sdsTransport.transportNumber = 12;
  SampleHeader h = Header(16, 1000);
  h.channel = 9;
  h.number = 77;
  port.Deliver({0xF0, 0x7E, 0x05, 0x7F, 0x00, 0xF7});
  EXPECT_EQ(SendSdsDumpHeader(h), kOk);
  ASSERT_EQ(port.sent.size(), 21u);
  EXPECT_EQ(port.sent[2], 0x05);
  EXPECT_EQ(port.sent[4], 12);
  EXPECT_EQ(port.sent[5], 0);
  EXPECT_EQ(host.clock.waits, std::vector<int>({50, 50}));
  EXPECT_FALSE(midiPort.timeoutsOn);
}

// The receiver's answers to the dump header, each tried with handshake off and on before.
TEST_F(SdsTransport, AnswersToTheDumpHeader) {
  using Chunks = std::vector<std::pair<double, std::vector<uint8_t>>>;
  std::vector<uint8_t> ack = {0xF0, 0x7E, 0x05, 0x7F, 0x00, 0xF7};
  std::vector<uint8_t> tooLong(1024, 0x01), longest(1023, 0x01);
  tooLong.front() = longest.front() = 0xF0;
  tooLong.back() = longest.back() = 0xF7;
  std::copy(ack.begin(), ack.begin() + 5, longest.begin());
  const struct {
    const char* name;
    Chunks chunks;  // seconds after the header went out, bytes
    ErrorCode result;
    std::optional<bool> handshake;  // empty: unchanged
  } cases[] = {
      {"ACK", {{0, ack}}, kOk, true},
      {"nothing", {}, kOk, false},
      {"CANCEL", {{0, {0xF0, 0x7E, 0x05, 0x7D, 0x00, 0xF7}}}, kHeaderRefused, {}},
      {"NAK", {{0, {0xF0, 0x7E, 0x05, 0x7E, 0x00, 0xF7}}}, kOk, {}},
      {"WAIT, ACK 10 s later", {{0, {0xF0, 0x7E, 0x05, 0x7C, 0x00, 0xF7}}, {10, ack}}, kOk, true},
      {"WAIT, CANCEL",
       {{0, {0xF0, 0x7E, 0x05, 0x7C, 0x00, 0xF7}}, {1, {0xF0, 0x7E, 0x05, 0x7D, 0x00, 0xF7}}},
       kHeaderRefused,
       {}},
      {"a data packet", {{0, {0xF0, 0x7E, 0x05, 0x02, 0x00, 0xF7}}}, kOk, {}},
      {"another channel", {{0, {0xF0, 0x7E, 0x06, 0x7F, 0x00, 0xF7}}}, kOk, {}},
      {"unknown sub-ID", {{0, {0xF0, 0x7E, 0x05, 0x10, 0x00, 0xF7}}}, kOk, {}},
      {"stray byte first", {{0, {0xF8, 0xF0, 0x7E, 0x05, 0x7F, 0x00, 0xF7}}}, kOk, {}},
      {"ACK with active sensing",
       {{0, {0xFE, 0xF0, 0x7E, 0xFE, 0x05, 0x7F, 0x00, 0xF7}}},
       kOk,
       true},
      {"five-byte ACK", {{0, {0xF0, 0x7E, 0x05, 0x7F, 0xF7}}}, kOk, true},
      {"1023 bytes starting as an ACK", {{0, longest}}, kOk, true},
      {"1024 bytes", {{0, tooLong}}, kCantReceiveMidi, {}},
      {"ACK, a byte every 2.9 s",
       {{2.9, {0xF0}}, {5.8, {0x7E}}, {8.7, {0x05}}, {11.6, {0x7F}}, {14.5, {0x00, 0xF7}}},
       kOk,
       true},
      {"ACK stopping 3.5 s after three bytes",
       {{0, {0xF0, 0x7E, 0x05}}, {3.5, {0x7F, 0x00, 0xF7}}},
       kOk,
       false},
  };
  for (const auto& c : cases) {
    for (bool before : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (before ? ", handshake on" : ", handshake off"));
      InitMidiPort();
      FakeMidiPort fresh(host.clock);
      platform::ScopedPorts use(fresh);
      sdsTransport.transportChannel = 5;
      sdsTransport.handshake = before;
      // The header takes 0.1 s to go out (pauses after its 0xF0 and its 0xF7).
      for (const auto& [at, bytes] : c.chunks) fresh.Deliver(bytes, 0.1 + at);
      EXPECT_EQ(SendSdsDumpHeader(Header(16, 100)), c.result);
      EXPECT_EQ(sdsTransport.handshake, c.handshake.value_or(before));
      EXPECT_FALSE(midiPort.timeoutsOn);
    }
  }
}

TEST_F(SdsTransport, EightySamplesMakeThreePackets) {
  SimulatedSampler sampler;
  port.Attach(sampler);
  std::vector<uint16_t> words = Words(80);
  DumpOutcome o = RunDump(Header(16, 80), words);
  EXPECT_EQ(o.packets, 3u);
  EXPECT_EQ(sampler.packetNumbers, std::vector<uint8_t>({0, 1, 2}));
  auto packets = sampler.MessagesWithSubId(0x02);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_TRUE(std::all_of(packets[2].bytes.begin() + 5, packets[2].bytes.begin() + 125,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(sampler.Samples(), words);
  EXPECT_EQ(sampler.header.length, 80u);
  EXPECT_EQ(sampler.header.period, 22675u);
}

struct ScriptCase {
  const char* name;
  SamplerScript script;
  ErrorCode header, data;
  bool handshake;
  std::vector<int> arrivals;  // how often each packet came
};

// 250 samples of 16 bits: six full packets and a seventh with 10 samples.
TEST_F(SdsTransport, ScriptedSamplers) {
  const std::vector<int> once(7, 1);
  const ScriptCase cases[] = {
      {"ACK all", SamplerScript::kAckAll, kOk, kOk, true, once},
      {"silent", SamplerScript::kSilent, kOk, kOk, false, once},
      {"NAK header", SamplerScript::kNakHeader, kOk, kOk, false, once},
      {"CANCEL header", SamplerScript::kCancelHeader, kHeaderRefused, kOk, false, {}},
      {"WAIT then ACK", SamplerScript::kWaitThenAck, kOk, kOk, true, once},
      {"NAK thrice", SamplerScript::kNakPacketThrice, kOk, kOk, true, {1, 1, 4, 1, 1, 1, 1}},
      {"CANCEL fifth", SamplerScript::kCancelPacket, kOk, kDumpCancelled, true, {1, 1, 1, 1, 1}},
      {"other channel", SamplerScript::kOtherChannel, kOk, kOk, true, {1, 2, 1, 1, 1, 1, 1}},
      {"stray byte", SamplerScript::kStrayByte, kOk, kOk, true, {1, 2, 1, 1, 1, 1, 1}},
      {"old number", SamplerScript::kAckOldNumber, kOk, kOk, true, once},
      {"pause mid-reply", SamplerScript::kPauseMidReply, kOk, kOk, true, {1, 2, 1, 1, 1, 1, 1}},
  };
  const std::vector<uint16_t> words = Words(250);
  for (const ScriptCase& c : cases) {
    for (bool activeSensing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (activeSensing ? " with active sensing" : ""));
      InitMidiPort();
      InitSdsTransport();
      FakeMidiPort fresh(host.clock);
      platform::ScopedPorts use(fresh);
      SimulatedSampler sampler(c.script);
      sampler.pause = 5.0;
      sampler.activeSensing = activeSensing;
      fresh.Attach(sampler);

      DumpOutcome o = RunDump(Header(16, 250), words);
      EXPECT_EQ(o.open, kOk);
      EXPECT_EQ(o.header, c.header);
      EXPECT_EQ(o.data, c.data);
      EXPECT_EQ(o.flush, kOk);
      EXPECT_EQ(o.close, kOk);
      EXPECT_EQ(o.handshake, c.handshake);
      EXPECT_EQ(sampler.arrivals, c.arrivals);
      EXPECT_EQ(sampler.checksumErrors, 0);
      EXPECT_EQ(sampler.sequenceErrors, 0);
      EXPECT_EQ(sampler.malformed, 0);
      EXPECT_EQ(sampler.strayBytes, 0);
      if (c.data == kOk && c.header == kOk) {
        EXPECT_EQ(o.packets, 7u);
        EXPECT_EQ(sampler.Samples(), words);
      }
      if (c.data == kDumpCancelled) {
        EXPECT_EQ(o.packets, 5u);  // the cancelled packet counts
      }
      // Every way ends with the closing ACK and CANCEL, packet 0.
      ASSERT_GE(sampler.handshakes.size(), 2u);
      EXPECT_TRUE(sampler.Closed());
      EXPECT_EQ(sampler.handshakes.back().second, 0);
      EXPECT_EQ(fresh.commands, std::vector<uint8_t>({0xFF, 0x3F, 0xFF, 0xFF}));
      // The settings the protocol changes are back.
      EXPECT_FALSE(midiPort.timeoutsOn);
      EXPECT_EQ(midiPort.timeLimit, 3.0);
      EXPECT_EQ(midiPort.messageDelay, 50);
    }
  }
}

TEST_F(SdsTransport, NakResendsTheSamePacketNumber) {
  SimulatedSampler sampler(SamplerScript::kNakPacketThrice);
  port.Attach(sampler);
  RunDump(Header(16, 250), Words(250));
  EXPECT_EQ(sampler.packetNumbers, std::vector<uint8_t>({0, 1, 2, 2, 2, 2, 3, 4, 5, 6}));
}

TEST_F(SdsTransport, HandshakePacketsHaveNoPausesAndWaitForTheirReply) {
  SimulatedSampler sampler(SamplerScript::kWaitThenAck);
  sampler.pause = 5.0;
  port.Attach(sampler);
  RunDump(Header(16, 250), Words(250));
  std::vector<double> afterStart = sampler.GapsAfterStart();
  std::vector<double> afterEnd = sampler.GapsAfterEnd();
  ASSERT_EQ(afterStart.size(), 8u);        // header and 7 packets
  EXPECT_NEAR(afterStart[0], 0.05, 1e-6);  // the header goes out before handshake is known
  for (size_t i = 1; i < afterStart.size(); ++i) EXPECT_LT(afterStart[i], 1e-6);
  // The header's WAIT: the first packet came after the ACK, 5 s later.
  EXPECT_GE(afterEnd[0], 4.99);
  // Packet 1 (counted from 0) got WAIT and its ACK 5 s later; packet 2 waited for it.
  EXPECT_GE(afterEnd[2], 4.99);
  for (size_t i : {1u, 3u, 4u, 5u, 6u}) EXPECT_LT(afterEnd[i], 1e-6);
}

TEST_F(SdsTransport, OpenLoopPausesAfterEveryStartAndEndAndReadsNoReplies) {
  SimulatedSampler sampler(SamplerScript::kNakHeader);
  port.Attach(sampler);
  EXPECT_EQ(OpenSdsTransport(0, 0), kOk);
  EXPECT_EQ(SendSdsDumpHeader(Header(16, 250)), kOk);
  EXPECT_FALSE(sdsTransport.handshake);
  port.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7});  // would be an ACK: never read
  auto writer = std::make_unique<SdsPacketWriter>();
  auto block = std::make_unique<SampleBlock>();
  InitSdsPacketWriter(*writer, Header(16, 250));
  std::vector<uint16_t> words = Words(250);
  std::copy(words.begin(), words.end(), block->words);
  block->count = 250;
  EXPECT_EQ(SendSdsPackets(*writer, *block), kOk);
  EXPECT_EQ(FlushSdsPackets(*writer), kOk);
  EXPECT_EQ(port.Waiting(), 6u);
  for (double gap : sampler.GapsAfterStart()) EXPECT_NEAR(gap, 0.05, 1e-6);
  for (double gap : sampler.GapsAfterEnd()) EXPECT_NEAR(gap, 0.05, 1e-6);
  EXPECT_EQ(sampler.Samples(), words);
}

TEST_F(SdsTransport, SilentReceiverGetsTheDumpAfterThreeSeconds) {
  SimulatedSampler sampler(SamplerScript::kSilent);
  port.Attach(sampler);
  DumpOutcome o = RunDump(Header(16, 50), Words(50));
  EXPECT_FALSE(o.handshake);
  ASSERT_FALSE(sampler.GapsAfterEnd().empty());
  EXPECT_NEAR(sampler.GapsAfterEnd()[0], 3.05, 0.01);  // the 3 s limit, then the pause
}

TEST_F(SdsTransport, PacketReplyLimitIsPerByteAndOnlyForTheFirstReply) {
  sdsTransport.handshake = true;
  // The ACK comes 0.3 s late: after 0.1 s the wait goes on without a limit.
  port.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7}, 0.3);
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(SendSdsPacket(Header(16, 10), *block, 0), kOk);
  EXPECT_EQ(port.sent.size(), 127u);  // sent once
}

// A reply wait without a limit ends only when the device goes away: then with 40.
TEST_F(SdsTransport, AVanishedDeviceEndsEveryReplyWait) {
  // After a WAIT the next reply is awaited without a limit; the device goes away 1 s in.
  const std::vector<uint8_t> wait = {0xF0, 0x7E, 0x00, 0x7C, 0x00, 0xF7};
  sdsTransport.handshake = true;
  port.Deliver(wait);
  port.vanishAt = host.clock.now + 1.0;
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(SendSdsPacket(Header(16, 10), *block, 0), kMidiTimeout);

  FakeMidiPort fresh(host.clock);
  platform::ScopedPorts use(fresh);
  fresh.Deliver(wait, 0.1);
  fresh.vanishAt = host.clock.now + 1.0;
  EXPECT_EQ(SendSdsDumpHeader(Header(16, 10)), kMidiTimeout);
}

TEST_F(SdsTransport, CloseSendsAckAndCancelThenResetsTwice) {
  sdsTransport.transportChannel = 2;
  sdsTransport.closingPacket = 200;
  EXPECT_EQ(CloseSdsTransport(), kOk);
  EXPECT_EQ(port.sent, std::vector<uint8_t>({0xF0, 0x7E, 0x02, 0x7F, 72, 0xF7,  //
                                             0xF0, 0x7E, 0x02, 0x7D, 72, 0xF7}));
  EXPECT_EQ(host.clock.waits, std::vector<int>({50, 50, 50, 50, 100}));
  EXPECT_EQ(port.commands, std::vector<uint8_t>({0xFF, 0xFF}));
  // The first reset is not waited for: no data read between the two commands.
  std::vector<size_t> commandAt;
  for (size_t i = 0; i < port.events.size(); ++i)
    if (port.events[i].kind == FakeMidiPort::Event::kWrite && port.events[i].address == 0x331)
      commandAt.push_back(i);
  ASSERT_EQ(commandAt.size(), 2u);
  for (size_t i = commandAt[0]; i < commandAt[1]; ++i)
    EXPECT_FALSE(port.events[i].kind == FakeMidiPort::Event::kRead &&
                 port.events[i].address == 0x330);
  EXPECT_EQ(port.events[commandAt[1] + 1].address, 0x330);  // the acknowledge
  EXPECT_EQ(SdsTransportState{}.closingPacket, 0u);
}

TEST_F(SdsTransport, ABreakStopsTheDumpBetweenPackets) {
  RecordedBreaks breaks;
  sdsTransport.handshake = true;
  ::raise(SIGINT);
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(SendSdsPacket(Header(16, 10), *block, 0), kMidiAbort);
  EXPECT_TRUE(port.sent.empty());  // no message is cut off half-way
}

}  // namespace
}  // namespace kwm::test
