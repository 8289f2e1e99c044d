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
  EXPECT_EQ(fresh.state.uartDelay, 100);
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
  EXPECT_EQ(midi.EnterUartMode(), 0);
  EXPECT_EQ(Trace(port.events), "r331=80 cli w331=3f r330=fe sti");
  EXPECT_TRUE(port.interruptsEnabled);
}

TEST_F(PortDriver, CommandDropsOtherBytesUntilTheAcknowledge) {
  port.acknowledges = false;
  port.Deliver({0x11, 0x22, 0xFE});
  EXPECT_EQ(midi.EnterUartMode(), 0);
  EXPECT_EQ(Trace(port.events), "r331=00 cli w331=3f r330=11 r330=22 r330=fe sti");
}

// Leaving UART mode sends its reset without waiting for the acknowledge.
TEST_F(PortDriver, CommandWithoutWaitReadsNoData) {
  EXPECT_EQ(midi.LeaveUartMode(), 0);
  EXPECT_EQ(Trace(port.events), "r331=80 cli w331=ff sti");
}

TEST_F(PortDriver, CommandWaitsForTheInterfaceAndDropsWhatArrives) {
  port.busyStatusReads = 2;
  port.Deliver({0x42});
  EXPECT_EQ(midi.LeaveUartMode(), 0);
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
  EXPECT_EQ(midi.ResetMidi(), MidiAborted);
  EXPECT_TRUE(port.commands.empty());
}

// A wait that ends by its time limit as Esc comes leaves the key for the next look, so
// that the Esc is never lost.
TEST_F(PortDriver, TimeOutWinsOverEscAndLeavesTheKey) {
  const uint8_t byte[] = {0x90};
  port.acknowledges = false;
  midi.state.timeoutsOn = true;
  midi.state.timeLimit = -1.0;  // already passed at the first check
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.ResetMidi(), MidiTimedOut);
  EXPECT_EQ(host.keyboard.keys, (std::deque<int>{27}));
  port.busyStatusReads = 1000000;
  EXPECT_EQ(midi.WriteMidiBytes(byte, 1), MidiTimedOut);
  EXPECT_EQ(host.keyboard.keys, (std::deque<int>{27}));

  midi.state.timeLimit = 10.0;
  port.busyStatusReads = 0;
  EXPECT_EQ(midi.ResetMidi(), MidiAborted);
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

// An interface that takes no block gets the bytes one at a time, each as it has room,
// with interrupts on only while a byte waits for it.
TEST_F(PortDriver, WriteByteOrder) {
  const std::vector<uint8_t> ack = {0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7};
  EXPECT_EQ(midi.WriteMidiBytes(ack.data(), ack.size()), 6);
  EXPECT_EQ(port.sent, ack);
  EXPECT_TRUE(host.clock.waits.empty());  // the pauses are the transport's
  EXPECT_EQ(Trace(port.events, 0).substr(0, 47), "sti r331=80 w330=f0 cli sti r331=80 w330=7e cli");
  EXPECT_FALSE(port.interruptsEnabled);  // stay off until the next command or byte

  port.events.clear();
  EXPECT_EQ(midi.WriteMidiBytes(ack.data(), 0), 0);
  EXPECT_TRUE(port.events.empty());

  // An interface that takes blocks gets them whole, without a look at its status.
  port.blockWrites = true;
  port.sent.clear();
  EXPECT_EQ(midi.WriteMidiBytes(ack.data(), ack.size()), 6);
  EXPECT_EQ(port.sent, ack);
  EXPECT_EQ(Trace(port.events), "w330=f0 w330=7e w330=00 w330=7f w330=05 w330=f7");
}

// A device that never takes a byte ends the wait after 5 s, also without a time limit.
TEST_F(PortDriver, WriteGivesUpOnADeviceThatTakesNothing) {
  const uint8_t byte[] = {0x10};
  port.busyStatusReads = 1000000;
  midi.state.timeoutsOn = false;
  midi.state.escapeOn = false;
  const double start = host.clock.now;
  EXPECT_EQ(midi.WriteMidiBytes(byte, 1), MidiTimedOut);
  EXPECT_NEAR(host.clock.now - start, 5.0, 0.05);
  EXPECT_TRUE(port.sent.empty());
}

TEST_F(PortDriver, WriteWaitsWhileBusyAndEndsByTimeLimitOrEsc) {
  const uint8_t byte[] = {0x10};
  port.busyStatusReads = 3;
  port.Deliver({0x33});
  EXPECT_EQ(midi.WriteMidiBytes(byte, 1), 1);
  // Busy: the byte that arrives meanwhile is read and lost.
  EXPECT_EQ(Trace(port.events), "sti r331=40 r331=40 r330=33 r331=c0 r331=80 w330=10 cli");
  EXPECT_EQ(port.Waiting(), 0u);

  port.busyStatusReads = 1000000;
  midi.state.timeoutsOn = true;
  double start = host.clock.now;
  port.sent.clear();
  EXPECT_EQ(midi.WriteMidiBytes(byte, 1), MidiTimedOut);
  EXPECT_NEAR(host.clock.now - start, 3.0, 0.05);
  midi.state.timeoutsOn = false;
  host.keyboard.keys = {27};
  EXPECT_EQ(midi.WriteMidiBytes(byte, 1), MidiAborted);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_FALSE(port.interruptsEnabled);
}

// The deadline is the caller's: a device that keeps sending cannot stretch it.
TEST_F(PortDriver, AStreamOfBytesDoesNotStretchTheDeadline) {
  for (int i = 1; i <= 10; ++i) port.Deliver({0xFE}, 0.5 * i);
  const double start = host.clock.now;
  int received = 0;
  int16_t result = 0;
  while ((result = midi.ReceiveMidiByteBy(start + 2.75)) >= 0) ++received;
  EXPECT_EQ(result, MidiTimedOut);
  EXPECT_EQ(received, 5);
  EXPECT_NEAR(host.clock.now - start, 2.75, 0.05);
  EXPECT_EQ(port.Waiting(), 5u);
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

// The waits for the interface look at the keys only while escapeOn is set (the waits
// for an answer always do: ReceiveByteByADeadline).
TEST_F(PortDriver, KeysAreLookedAtOnlyWhileEscapeIsOn) {
  const uint8_t byte[] = {0x10};
  midi.state.escapeOn = false;
  midi.state.timeoutsOn = true;
  host.keyboard.keys = {27};
  port.acknowledges = false;
  EXPECT_EQ(midi.ResetMidi(), MidiTimedOut);
  EXPECT_EQ(host.keyboard.keys.size(), 1u);
  port.busyStatusReads = 1000000;
  EXPECT_EQ(midi.WriteMidiBytes(byte, 1), MidiTimedOut);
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
  port.Deliver({0x42});
  EXPECT_EQ(midi.AwaitMidiByteBy(host.clock.now + 10.0), MidiInterrupted);
  port.acknowledges = false;
  EXPECT_EQ(midi.ResetMidi(), MidiInterrupted);
  port.busyStatusReads = 1000000;
  const uint8_t ack[6] = {0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7};
  EXPECT_EQ(midi.WriteMidiBytes(ack, 6), MidiInterrupted);
  EXPECT_TRUE(port.sent.empty());
  // A ready interface takes bytes without waiting: the driver leaves it to the caller
  // whether a run of messages stops between two of them (MidiTransport does).
  port.busyStatusReads = 0;
  EXPECT_EQ(midi.WriteMidiBytes(ack, 6), 6);
  EXPECT_EQ(port.sent.size(), 6u);
  EXPECT_EQ(MidiErrorCode(MidiInterrupted, kCantSendMidi), kMidiAbort);
}

TEST_F(PortDriver, AbsentDeviceEndsWaitsAtOnceAsTimedOut) {
  port.absent = true;
  double start = host.clock.now;
  const uint8_t byte[] = {0xF0};
  EXPECT_EQ(midi.ResetMidi(), MidiTimedOut);
  EXPECT_EQ(midi.AwaitMidiByteBy(start + 100.0), MidiTimedOut);
  EXPECT_EQ(midi.TakeWaitingMidiByte(), MidiTimedOut);
  EXPECT_EQ(midi.WriteMidiBytes(byte, 1), MidiTimedOut);
  EXPECT_EQ(host.clock.now, start);
}

}  // namespace
}  // namespace kwm::test
