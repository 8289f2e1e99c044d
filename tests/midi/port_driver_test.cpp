// The byte level against an in-memory interface: register order, waits, time limits,
// the Esc key and recorded breaks.
#include <signal.h>

#include <vector>

#include "tests/midi/midi_fixtures.hpp"

namespace kwm::test {
namespace {

using Event = FakeMidiPort::Event;

class PortDriver : public FakeMidiTest {};

// A compact trace of the register accesses: "r331=80 w331=ff r330=fe cli sti".
std::string Trace(const std::vector<Event>& events, size_t from = 0) {
  std::string out;
  char text[16];
  for (size_t i = from; i < events.size(); ++i) {
    const Event& e = events[i];
    if (e.kind == Event::kDisable) {
      out += "cli ";
    } else if (e.kind == Event::kEnable) {
      out += "sti ";
    } else {
      std::snprintf(text, sizeof text, "%c%x=%02x ", e.kind == Event::kRead ? 'r' : 'w', e.address,
                    e.value);
      out += text;
    }
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST_F(PortDriver, DefaultsAndPortBase) {
  // Settings belong to one port: another over the same devices starts from the defaults.
  midi.state.timeoutsOn = true;
  midi.state.dataPort = 1;
  MidiPort fresh(port, host.clock, host.keyboard);
  EXPECT_EQ(fresh.state.timeLimit, 3.0);
  EXPECT_FALSE(fresh.state.timeoutsOn);
  EXPECT_TRUE(fresh.state.escapeOn);
  EXPECT_TRUE(fresh.state.skipActiveSensing);
  EXPECT_EQ(fresh.state.uartDelay, 100);
  EXPECT_EQ(fresh.state.messageDelay, 50);
  EXPECT_EQ(fresh.state.dataPort, 0x330);
  EXPECT_EQ(fresh.state.statusPort, 0x331);
  EXPECT_EQ(fresh.state.commandPort, 0x331);

  fresh.SetMidiPort(0x300);
  EXPECT_EQ(fresh.state.dataPort, 0x300);
  EXPECT_EQ(fresh.state.statusPort, 0x301);
  EXPECT_EQ(fresh.state.commandPort, 0x301);
  port.base = 0x300;
  EXPECT_EQ(fresh.ResetMidi(), 0);
  EXPECT_EQ(Trace(port.events), "r301=80 cli w301=ff r300=fe sti");

  fresh.SetMidiPort(0xFFFF);  // the status register wraps to address 0
  EXPECT_EQ(fresh.state.statusPort, 0);
}

TEST_F(PortDriver, CommandOrderWithAcknowledge) {
  EXPECT_EQ(midi.SendMidiCommand(0x3F, true), 0);
  EXPECT_EQ(Trace(port.events), "r331=80 cli w331=3f r330=fe sti");
  EXPECT_TRUE(port.interruptsEnabled);
}

TEST_F(PortDriver, CommandDropsOtherBytesUntilTheAcknowledge) {
  port.acknowledges = false;
  port.Deliver({0x11, 0x22, 0xFE});
  EXPECT_EQ(midi.SendMidiCommand(0x3F, true), 0);
  EXPECT_EQ(Trace(port.events), "r331=00 cli w331=3f r330=11 r330=22 r330=fe sti");
}

TEST_F(PortDriver, CommandWithoutWaitReadsNoData) {
  EXPECT_EQ(midi.SendMidiCommand(0xFF, false), 0);
  EXPECT_EQ(Trace(port.events), "r331=80 cli w331=ff sti");
}

TEST_F(PortDriver, CommandWaitsForTheInterfaceAndDropsWhatArrives) {
  port.busyStatusReads = 2;
  port.Deliver({0x42});
  EXPECT_EQ(midi.SendMidiCommand(0xFF, false), 0);
  // Not ready: the waiting byte is read and lost, then the interface becomes ready.
  EXPECT_EQ(Trace(port.events), "r331=40 r331=40 r330=42 r331=80 cli w331=ff sti");
}

TEST_F(PortDriver, CommandEndsByTimeLimitOrEsc) {
  port.acknowledges = false;
  midi.state.timeoutsOn = true;
  double start = host.clock.now;
  EXPECT_EQ(midi.ResetMidi(), MidiTimedOut);
  EXPECT_NEAR(host.clock.now - start, 3.0, 0.05);
  EXPECT_TRUE(port.interruptsEnabled);

  midi.state.timeoutsOn = false;
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.ResetMidi(), MidiAborted);

  // An interface that never becomes ready gets no command at all.
  port.busyStatusReads = 1000000;
  port.commands.clear();
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.SendMidiCommand(0xFF, true), MidiAborted);
  EXPECT_TRUE(port.commands.empty());
}

// A wait that ends by its time limit as Esc comes leaves the key for the next look, so
// that the Esc is never lost (a packet wait that times out is followed by a resend).
TEST_F(PortDriver, TimeOutWinsOverEscAndLeavesTheKey) {
  midi.state.timeoutsOn = true;
  midi.state.timeLimit = -1.0;  // already passed at the first check
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.ReceiveMidiByte(), MidiTimedOut);
  EXPECT_EQ(host.keyboard.keys, (std::deque<int>{27}));
  port.busyStatusReads = 1000000;
  EXPECT_EQ(midi.SendMidiByte(0x90), MidiTimedOut);
  EXPECT_EQ(host.keyboard.keys, (std::deque<int>{27}));

  midi.state.timeLimit = 10.0;
  port.busyStatusReads = 0;
  EXPECT_EQ(midi.ReceiveMidiByte(), MidiAborted);
  EXPECT_TRUE(host.keyboard.keys.empty());
}

TEST_F(PortDriver, UartModeChangesPauseAroundTheirCommands) {
  port.acknowledges = false;
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.EnterUartMode(), MidiAborted);  // the pause comes whatever the result
  EXPECT_EQ(host.clock.waits, std::vector<int>({100}));

  port.acknowledges = true;
  host.clock.waits.clear();
  size_t before = port.events.size();
  EXPECT_EQ(midi.LeaveUartMode(), 0);
  EXPECT_EQ(host.clock.waits, std::vector<int>({100}));
  EXPECT_EQ(Trace(port.events, before), "r331=80 cli w331=ff sti");
  EXPECT_GE(port.events[before].time, host.clock.now);  // the pause came first
}

TEST_F(PortDriver, SendByteOrderAndMessagePauses) {
  const std::vector<uint8_t> ack = {0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7};
  EXPECT_EQ(midi.SendMidiBytes(ack.data(), 6), 6);
  EXPECT_EQ(port.sent, ack);
  EXPECT_EQ(host.clock.waits, std::vector<int>({50, 50}));
  // Pauses after the first and after the last byte.
  EXPECT_NEAR(port.sentTimes[1] - port.sentTimes[0], 0.05, 1e-9);
  EXPECT_NEAR(port.sentTimes[5] - port.sentTimes[1], 0.0, 1e-9);
  EXPECT_EQ(Trace(port.events, 0).substr(0, 23), "sti r331=80 w330=f0 cli");
  EXPECT_FALSE(port.interruptsEnabled);  // stay off until the next command or byte

  port.events.clear();
  EXPECT_EQ(midi.SendMidiBytes(ack.data(), 0), 0);
  EXPECT_TRUE(port.events.empty());
}

// A device that never takes a byte ends the wait after 5 s, also without a time limit.
TEST_F(PortDriver, SendByteGivesUpOnADeviceThatTakesNothing) {
  port.busyStatusReads = 1000000;
  midi.state.timeoutsOn = false;
  midi.state.escapeOn = false;
  const double start = host.clock.now;
  EXPECT_EQ(midi.SendMidiByte(0x10), MidiTimedOut);
  EXPECT_NEAR(host.clock.now - start, 5.0, 0.05);
  EXPECT_TRUE(port.sent.empty());
}

TEST_F(PortDriver, SendByteWaitsWhileBusyAndEndsByTimeLimitOrEsc) {
  port.busyStatusReads = 3;
  port.Deliver({0x33});
  EXPECT_EQ(midi.SendMidiByte(0x10), 0);
  EXPECT_EQ(Trace(port.events), "sti r331=40 r331=40 r330=33 r331=c0 r331=80 w330=10 cli");

  port.busyStatusReads = 1000000;
  midi.state.timeoutsOn = true;
  double start = host.clock.now;
  port.sent.clear();
  EXPECT_EQ(midi.SendMidiByte(0x10), MidiTimedOut);
  EXPECT_NEAR(host.clock.now - start, 3.0, 0.05);
  midi.state.timeoutsOn = false;
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.SendMidiBytes(port.sent.data(), 1), MidiAborted);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_FALSE(port.interruptsEnabled);
}

TEST_F(PortDriver, ReceiveByteSkipsActiveSensingUnlessTold) {
  port.Deliver({0xFE, 0xFE, 0x42});
  EXPECT_EQ(midi.ReceiveMidiByte(), 0x42);
  midi.state.skipActiveSensing = false;
  port.Deliver({0xFE, 0x42});
  EXPECT_EQ(midi.ReceiveMidiByte(), 0xFE);
  EXPECT_EQ(midi.ReceiveMidiByte(), 0x42);
}

TEST_F(PortDriver, ActiveSensingDoesNotStretchTheTimeLimit) {
  midi.state.timeoutsOn = true;
  for (int i = 1; i <= 10; ++i) port.Deliver({0xFE}, 0.5 * i);
  double start = host.clock.now;
  EXPECT_EQ(midi.ReceiveMidiByte(), MidiTimedOut);
  EXPECT_NEAR(host.clock.now - start, 3.0, 0.05);
}

// The waits for an answer: a byte before the deadline, or the deadline, Esc (whatever
// escapeOn says) or a break; a device that never stops sending cannot stretch the wait.
TEST_F(PortDriver, ReceiveByteByADeadline) {
  port.Deliver({0xF8, 0x42}, 0.5);
  EXPECT_EQ(midi.ReceiveMidiByteBy(host.clock.now + 1.0), 0xF8);  // every byte counts
  EXPECT_EQ(midi.ReceiveMidiByteBy(host.clock.now + 1.0), 0x42);
  double start = host.clock.now;
  EXPECT_EQ(midi.ReceiveMidiByteBy(start + 2.0), MidiTimedOut);
  EXPECT_NEAR(host.clock.now - start, 2.0, 0.01);

  midi.state.escapeOn = false;
  host.keyboard.keys = {'x', 27};
  EXPECT_EQ(midi.ReceiveMidiByteBy(host.clock.now + 1.0), MidiAborted);

  port.Deliver(std::vector<uint8_t>(100, 0xFE));
  EXPECT_EQ(midi.ReceiveMidiByteBy(host.clock.now), MidiTimedOut);  // the deadline has come
  EXPECT_EQ(port.Waiting(), 100u);

  port.absent = true;
  EXPECT_EQ(midi.ReceiveMidiByteBy(host.clock.now + 100.0), MidiTimedOut);
}

TEST_F(PortDriver, TakeWaitingByteNeverWaits) {
  const double start = host.clock.now;
  EXPECT_EQ(midi.TakeWaitingMidiByte(), MidiTimedOut);
  port.Deliver({0x43});
  EXPECT_EQ(midi.TakeWaitingMidiByte(), 0x43);
  port.Deliver({0x42}, 0.5);
  EXPECT_EQ(midi.TakeWaitingMidiByte(), MidiTimedOut);
  EXPECT_LT(host.clock.now - start, 0.01);
}

TEST_F(PortDriver, ReceiveByteByEndsOnABreak) {
  RecordedBreaks breaks;
  ::raise(SIGINT);
  EXPECT_EQ(midi.ReceiveMidiByteBy(host.clock.now + 10.0), MidiInterrupted);
}

TEST_F(PortDriver, EscapePressedCases) {
  const struct {
    std::deque<int> keys;
    bool expected;
    std::deque<int> left;
  } cases[] = {
      {{}, false, {}},    {{27}, true, {}},         {{27, 'A'}, false, {'A'}},
      {{'A'}, false, {}}, {{'A', 27}, false, {27}},
  };
  for (const auto& c : cases) {
    host.keyboard.keys = c.keys;
    EXPECT_EQ(midi.EscapePressed(), c.expected);
    EXPECT_EQ(host.keyboard.keys, c.left);
  }
}

TEST_F(PortDriver, KeysAreLookedAtOnlyWhileEscapeIsOn) {
  midi.state.escapeOn = false;
  midi.state.timeoutsOn = true;
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.ReceiveMidiByte(), MidiTimedOut);
  EXPECT_EQ(host.keyboard.keys.size(), 1u);
}

TEST_F(PortDriver, ClockAndTimer) {
  host.clock.now = 50.0;
  EXPECT_EQ(midi.ClockSeconds(), 50.0);
  midi.StartTimer();
  host.clock.now = 52.5;
  EXPECT_DOUBLE_EQ(midi.ElapsedSeconds(), 2.5);
}

TEST_F(PortDriver, ABreakEndsEveryWait) {
  RecordedBreaks breaks;
  ::raise(SIGINT);
  ASSERT_TRUE(platform::BreakPending());
  EXPECT_EQ(midi.ReceiveMidiByte(), MidiInterrupted);
  port.acknowledges = false;
  EXPECT_EQ(midi.ResetMidi(), MidiInterrupted);
  port.busyStatusReads = 1000000;
  EXPECT_EQ(midi.SendMidiByte(0xF0), MidiInterrupted);
  // A ready interface takes a byte without waiting, so closing messages still go out.
  port.busyStatusReads = 0;
  port.sent.clear();
  EXPECT_EQ(midi.SendMidiByte(0xF7), 0);
  EXPECT_EQ(port.sent.size(), 1u);
  // A run of bytes (a whole message) is not started while a break is pending.
  const uint8_t ack[6] = {0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7};
  EXPECT_EQ(midi.SendMidiBytes(ack, 6), MidiInterrupted);
  EXPECT_EQ(port.sent.size(), 1u);
  EXPECT_EQ(MidiErrorCode(MidiInterrupted, kCantSendMidi), kMidiAbort);
}

TEST_F(PortDriver, AbsentDeviceEndsWaitsAtOnceAsTimedOut) {
  port.absent = true;
  double start = host.clock.now;
  EXPECT_EQ(midi.ResetMidi(), MidiTimedOut);
  EXPECT_EQ(midi.ReceiveMidiByte(), MidiTimedOut);
  EXPECT_EQ(midi.SendMidiByte(0xF0), MidiTimedOut);
  EXPECT_EQ(host.clock.now, start);
}

}  // namespace
}  // namespace kwm::test
