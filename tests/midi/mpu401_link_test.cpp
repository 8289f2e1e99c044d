// The SDS transport over the MPU-401 link on an in-memory port: what the link does at the
// registers (drain, reset, UART mode, the order of commands and reads), the port settings
// it leaves, and the timing of the polling. The protocol itself, whatever the link, is
// tested in sds_transport_test.cpp.
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/midi/midi_fixtures.hpp"
#include "tests/midi/script_cases.hpp"

namespace kwm::test {
namespace {

class Mpu401Transport : public FakeMidiTest {};

TEST(MidiErrorCodes, MapPortResults) {
  EXPECT_EQ(MidiErrorCode(MidiAborted, kCantSendMidi), kMidiAbort);
  EXPECT_EQ(MidiErrorCode(MidiInterrupted, kCantSendMidi), kMidiAbort);
  EXPECT_EQ(MidiErrorCode(MidiTimedOut, kCantReceiveMidi), kMidiTimeout);
  EXPECT_EQ(MidiErrorCode(-7, kCantSendMidi), kCantSendMidi);
}

TEST_F(Mpu401Transport, OpenDrainsResetsAndEntersUartMode) {
  port.Deliver({0x12, 0x34});
  EXPECT_EQ(transport.OpenSdsTransport(5, 12), kOk);
  EXPECT_EQ(transport.sds.transportChannel, 5);
  EXPECT_EQ(transport.sds.transportNumber, 12);
  EXPECT_EQ(port.Waiting(), 0u);
  EXPECT_EQ(port.commands, std::vector<uint8_t>({0xFF, 0x3F}));
  EXPECT_EQ(host.clock.waits, std::vector<int>({100}));
  EXPECT_FALSE(midi.state.escapeOn);
  // The stale bytes were read before the first command went out.
  size_t firstCommand = 0;
  while (port.events[firstCommand].kind != FakeMidiPort::Event::kWrite) ++firstCommand;
  int dataReads = 0;
  for (size_t i = 0; i < firstCommand; ++i)
    if (port.events[i].address == 0x330) ++dataReads;
  EXPECT_EQ(dataReads, 2);
}

TEST_F(Mpu401Transport, OpenFailures) {
  // A silent interface: only Esc ends the wait, and the key check is off afterwards.
  port.acknowledges = false;
  host.keyboard.keys = {'a', 27};
  EXPECT_EQ(transport.OpenSdsTransport(0, 0), kMidiAbort);
  EXPECT_FALSE(midi.state.escapeOn);
  EXPECT_EQ(port.commands, std::vector<uint8_t>({0xFF}));

  // No device: kMidiTimeout at once, without any wait.
  port.absent = true;
  Mpu401Link noDeviceLink(port, host.clock, host.keyboard);
  MidiTransport noDevice(noDeviceLink, host.clock, host.keyboard);
  double start = host.clock.now;
  EXPECT_EQ(noDevice.OpenSdsTransport(0, 0), kMidiTimeout);
  EXPECT_EQ(host.clock.now, start);

  // No card at all (the empty bus): the same.
  Mpu401Link noPortsLink(platform::EmptyBus(), host.clock, host.keyboard);
  MidiTransport noPorts(noPortsLink, host.clock, host.keyboard);
  EXPECT_EQ(noPorts.OpenSdsTransport(0, 0), kMidiTimeout);
}

TEST_F(Mpu401Transport, OpenEndsOnABreak) {
  RecordedBreaks breaks;
  port.acknowledges = false;
  ::raise(SIGINT);
  EXPECT_EQ(transport.OpenSdsTransport(0, 0), kMidiAbort);
}

TEST_F(Mpu401Transport, DumpHeaderUsesTheTransportChannelAndNumber) {
  transport.sds.transportChannel = 5;
  transport.sds.transportNumber = 12;
  SampleHeader h = Header(16, 1000);
  h.channel = 9;
  h.number = 77;
  port.Deliver({0xF0, 0x7E, 0x05, 0x7F, 0x00, 0xF7});
  EXPECT_EQ(transport.SendSdsDumpHeader(h), kOk);
  ASSERT_EQ(port.sent.size(), 21u);
  EXPECT_EQ(port.sent[2], 0x05);
  EXPECT_EQ(port.sent[4], 12);
  EXPECT_EQ(port.sent[5], 0);
  EXPECT_EQ(host.clock.waits, std::vector<int>({50, 50}));
  EXPECT_FALSE(midi.state.timeoutsOn);
}

// Every scripted sampler through the registers: besides what every link shows, the card
// is reset and put in UART mode at the start and back out and reset at the end.
TEST_F(Mpu401Transport, ScriptedSamplers) {
  const std::vector<uint16_t> words = Words(250);
  for (const ScriptCase& c : ScriptCases()) {
    for (uint8_t realtime : {0x00, 0xF8, 0xFE}) {
      SCOPED_TRACE(std::string(c.name) + " with real-time byte " + std::to_string(realtime));
      FakeMidiPort fresh(host.clock);
      Mpu401Link freshLink(fresh, host.clock, host.keyboard);
      MidiTransport freshTransport(freshLink, host.clock, host.keyboard);
      SimulatedSampler sampler(c.script);
      sampler.targetPacket = c.target;
      sampler.pause = c.pause;
      sampler.realtime = realtime;
      fresh.Attach(sampler);

      const double start = host.clock.now;
      const DumpOutcome o = RunDump(freshTransport, Header(16, 250), words);
      ExpectScriptedDump(c, o, freshTransport, sampler, host.clock.now - start, words);
      EXPECT_EQ(fresh.commands, std::vector<uint8_t>({0xFF, 0x3F, 0xFF, 0xFF}));
    }
  }
}

TEST_F(Mpu401Transport, HandshakePacketsHaveNoPausesAndWaitForTheirReply) {
  SimulatedSampler sampler(SamplerScript::kWaitThenAck);
  sampler.pause = 5.0;
  port.Attach(sampler);
  RunDump(transport, Header(16, 250), Words(250));
  std::vector<double> afterStart = sampler.GapsAfterStart();
  std::vector<double> afterEnd = sampler.GapsAfterEnd();
  ASSERT_EQ(afterStart.size(), 8u);        // header and 7 packets
  EXPECT_NEAR(afterStart[0], 0.05, 1e-6);  // the header goes out before handshake is known
  for (size_t i = 1; i < afterStart.size(); ++i) EXPECT_LT(afterStart[i], 1e-6);
  // The header's WAIT: the first packet came after the ACK, 5 s later.
  EXPECT_GE(afterEnd[0], 4.99);
  // Packet 1 (counted from 0) got WAIT and its ACK 5 s later; packet 2 waited for it.
  EXPECT_GE(afterEnd[2], 4.99);
  // No pause: at most the one look at the interface for replies that came too early.
  for (size_t i : {1u, 3u, 4u, 5u, 6u}) EXPECT_LE(afterEnd[i], port.idleTick + 1e-6);
}

TEST_F(Mpu401Transport, OpenLoopPausesAfterEveryStartAndEnd) {
  SimulatedSampler sampler(SamplerScript::kNakHeader);
  port.Attach(sampler);
  port.blockWrites = true;
  EXPECT_EQ(transport.OpenSdsTransport(0, 0), kOk);
  EXPECT_EQ(transport.SendSdsDumpHeader(Header(16, 250)), kOk);
  EXPECT_FALSE(transport.sds.sender.Handshake());
  port.Deliver({0xF0, 0x7E, 0x00, 0x7E, 0x00, 0xF7});  // a NAK: no reason to resend
  auto writer = std::make_unique<SdsPacketWriter>();
  auto block = std::make_unique<SampleBlock>();
  InitSdsPacketWriter(*writer, Header(16, 250));
  std::vector<uint16_t> words = Words(250);
  std::copy(words.begin(), words.end(), block->words);
  block->count = 250;
  EXPECT_EQ(transport.SendSdsPackets(*writer, *block), kOk);
  EXPECT_EQ(transport.FlushSdsPackets(*writer), kOk);
  EXPECT_FALSE(transport.sds.sender.Handshake());
  for (double gap : sampler.GapsAfterStart()) EXPECT_NEAR(gap, 0.05, 1e-6);
  for (double gap : sampler.GapsAfterEnd()) EXPECT_NEAR(gap, 0.05, 1e-6);
  EXPECT_EQ(sampler.Samples(), words);
  EXPECT_EQ(sampler.arrivals, std::vector<int>(7, 1));
}

// Esc ends every wait for an answer, whatever the key check of the port says.
TEST_F(Mpu401Transport, EscEndsTheWaitsForAnAnswer) {
  midi.state.escapeOn = false;
  host.keyboard.keys = {'a', 27};
  EXPECT_EQ(transport.SendSdsDumpHeader(Header(16, 10)), kMidiAbort);
  FakeMidiPort fresh(host.clock);
  Mpu401Link freshLink(fresh, host.clock, host.keyboard);
  MidiTransport freshTransport(freshLink, host.clock, host.keyboard);
  fresh.Deliver({0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7}, 0.2);
  ASSERT_EQ(freshTransport.SendSdsDumpHeader(Header(16, 10)), kOk);
  freshLink.Port().state.escapeOn = false;
  host.keyboard.keys = {27};
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(freshTransport.SendSdsPacket(Header(16, 10), *block, 0), kMidiAbort);
}

TEST_F(Mpu401Transport, CloseSendsAckAndCancelThenResetsTwice) {
  transport.sds.transportChannel = 2;
  transport.sds.closingPacket = 200;
  EXPECT_EQ(transport.CloseSdsTransport(), kOk);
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

// The link's own part: one byte a call from TakeWaiting, and the time limits it gives the
// driver's waits: Send's per byte (without one, the driver's 5 s), Close's per step.
TEST_F(Mpu401Transport, TheLinkTakesOneByteACallAndLimitsItsWaits) {
  port.Deliver({0x01, 0x02});
  uint8_t into[8] = {};
  EXPECT_EQ(link.TakeWaiting(into), 1u);
  EXPECT_EQ(into[0], 0x01);
  EXPECT_EQ(link.TakeWaiting(into), 1u);
  EXPECT_EQ(into[0], 0x02);
  EXPECT_EQ(link.TakeWaiting(into), 0u);

  const uint8_t byte[] = {0x10};
  for (const double limit : {2.0, kWithoutTimeLimit}) {
    SCOPED_TRACE(limit);
    port.busyStatusReads = 1000000;
    const double start = host.clock.now;
    EXPECT_EQ(link.Send(byte, limit), kMidiTimeout);
    EXPECT_NEAR(host.clock.now - start, limit == 2.0 ? 2.0 : 5.0, 0.05);
  }
  port.busyStatusReads = 0;
  EXPECT_TRUE(port.sent.empty());

  // Out of UART mode after its pause, then a reset that is never acknowledged.
  port.acknowledges = false;
  const double start = host.clock.now;
  EXPECT_EQ(link.Close(1.0), kMidiTimeout);
  EXPECT_NEAR(host.clock.now - start, 0.1 + 1.0, 0.05);
  EXPECT_EQ(port.commands, std::vector<uint8_t>({0xFF, 0xFF}));
}

}  // namespace
}  // namespace kwm::test
