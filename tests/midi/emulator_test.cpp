// The port driver and the dump protocol through the emulated MPU-401, with a simulated
// sampler on the far side of a pseudo-terminal and the real monotonic clock. Times are
// measured with generous bounds.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "midi/mpu401/emulator.hpp"
#include "tests/midi/midi_fixtures.hpp"

namespace kwm::test {
namespace {

using platform::Mpu401Emulator;

// Works on a copy, so sorting leaves the caller's gaps as they were. An even count gives the upper
// middle, so {1, 2, 3, 4} yields 3, and an empty list yields 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Sets KWM_MIDI_DEVICE for the lifetime of the object.
class DeviceVariable {
 public:
  // A value already set is kept so the destructor can put it back; setenv's third argument
  // replaces it meanwhile.
  explicit DeviceVariable(const std::string& value) {
    if (const char* old = std::getenv("KWM_MIDI_DEVICE")) {
      saved_ = old;
      had_ = true;
    }
    ::setenv("KWM_MIDI_DEVICE", value.c_str(), 1);
  }
  ~DeviceVariable() {
    if (had_) {
      ::setenv("KWM_MIDI_DEVICE", saved_.c_str(), 1);
    } else {
      ::unsetenv("KWM_MIDI_DEVICE");
    }
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// Each test gets its own fake keyboard and the real steady clock, which the link and the transport
// share.
class EmulatedInterface : public ::testing::Test {
 protected:
  FakeKeyboard keyboard;
  SteadyClock clock;
};

TEST_F(EmulatedInterface, NoDeviceFailsTheOpeningAtOnce) {
  // The default-constructed emulator finds its device through this variable. A path that does not
  // exist must fail the opening as a timeout within half a second, leaving the emulator absent
  // with no path.
  DeviceVariable device("/nonexistent/midi");
  Mpu401Emulator emulator;
  Mpu401Link link(emulator, clock, keyboard);
  MidiTransport transport(link, clock, keyboard);
  double start = clock.Seconds();
  EXPECT_EQ(transport.OpenSdsTransport(0, 0), kMidiTimeout);
  EXPECT_LT(clock.Seconds() - start, 0.5);
  EXPECT_TRUE(emulator.Absent());
  EXPECT_EQ(emulator.DevicePath(), "");
}

TEST_F(EmulatedInterface, DumpWithHandshakeArrivesWhole) {
  PtySampler sampler(SamplerScript::kAckAll);
  DeviceVariable device(sampler.DevicePath());
  // In a 16-bit dump each packet carries 40 samples of three bytes, so 1000 words make 25 packets.
  const std::vector<uint16_t> words = Words(1000);  // 25 packets with every byte value
  {
    Mpu401Emulator emulator;
    Mpu401Link link(emulator, clock, keyboard);
    MidiTransport transport(link, clock, keyboard);
    SampleHeader h = Header(16, 1000);
    h.channel = 3;
    h.number = 12;
    // The card follows the program's base address.
    DumpOutcome o = RunDump(transport, h, words, 600, 0x300);
    EXPECT_EQ(o.open, kOk);
    EXPECT_EQ(o.header, kOk);
    EXPECT_TRUE(o.handshake);
    EXPECT_EQ(o.data, kOk);
    EXPECT_EQ(o.flush, kOk);
    EXPECT_EQ(o.close, kOk);
    EXPECT_EQ(o.packets, 25u);
    EXPECT_EQ(emulator.DevicePath(), sampler.DevicePath());

    // A terminal device carries raw bytes.
    struct termios mode {};
    // While the interface is open, the far terminal must be in raw mode: no line editing, echo,
    // signals, output processing or input translation, so every byte value passes unchanged.
    ASSERT_EQ(::tcgetattr(sampler.TerminalFd(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  }
  // The emulator, link and transport are destroyed at the end of the block above; only then does
  // the test wait, with a bounded wait, for the sampler to see the dump closed.
  ASSERT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.channel, 3);
    EXPECT_EQ(s.header.number, 12);
    EXPECT_EQ(s.Samples(), words);
    // Each of the 25 packets arrived once, so none was sent again.
    EXPECT_EQ(s.arrivals, std::vector<int>(25, 1));
    EXPECT_EQ(s.checksumErrors + s.sequenceErrors + s.malformed + s.strayBytes, 0);
    EXPECT_EQ(s.handshakes.back().second, 0);
    // No pauses inside the packets under handshake (the header is sent before it is on).
    std::vector<double> gaps = s.GapsAfterStart();
    // The first gap follows the header, which is answered before the handshake is on, so it is
    // left out of the median.
    gaps.erase(gaps.begin());
    EXPECT_LT(Median(gaps), 0.02);
  });
  // Closing the interface gives the terminal its mode back.
  struct termios mode {};
  ASSERT_EQ(::tcgetattr(sampler.TerminalFd(), &mode), 0);
  EXPECT_NE(mode.c_lflag & ECHO, 0u);
}

TEST_F(EmulatedInterface, OpenLoopPausesAfterStartAndEnd) {
  // The sampler refuses the header with a NAK, so the dump goes open loop; its 120 words still
  // arrive as three packets, each once.
  PtySampler sampler(SamplerScript::kNakHeader);
  DeviceVariable device(sampler.DevicePath());
  const std::vector<uint16_t> words = Words(120);
  {
    Mpu401Emulator emulator;
    Mpu401Link link(emulator, clock, keyboard);
    MidiTransport transport(link, clock, keyboard);
    DumpOutcome o = RunDump(transport, Header(16, 120), words);
    EXPECT_FALSE(o.handshake);
    EXPECT_EQ(o.close, kOk);
  }
  ASSERT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.Samples(), words);
    EXPECT_EQ(s.arrivals, std::vector<int>(3, 1));
    // Without answers the sender paces itself: the median pause after both the start and the end
    // of messages must reach 40 milliseconds.
    EXPECT_GE(Median(s.GapsAfterStart()), 0.04);
    EXPECT_GE(Median(s.GapsAfterEnd()), 0.04);
  });
}

TEST_F(EmulatedInterface, SilentReceiverMeansOpenLoopAfterThreeSeconds) {
  PtySampler sampler(SamplerScript::kSilent);
  // Here the path goes straight to the emulator rather than through KWM_MIDI_DEVICE.
  Mpu401Emulator emulator(sampler.DevicePath());
  Mpu401Link link(emulator, clock, keyboard);
  MidiTransport transport(link, clock, keyboard);
  ASSERT_EQ(transport.OpenSdsTransport(0, 0), kOk);
  double start = clock.Seconds();
  // With no answer, the header send waits about three seconds, then succeeds with the handshake
  // off; the upper bound leaves room for a slow machine.
  EXPECT_EQ(transport.SendSdsDumpHeader(Header(16, 10)), kOk);
  double took = clock.Seconds() - start;
  EXPECT_FALSE(transport.sds.sender.Handshake());
  EXPECT_GT(took, 2.9);
  EXPECT_LT(took, 5.0);
}

TEST_F(EmulatedInterface, WaitingUsesLittleProcessorTime) {
  PtySampler sampler(SamplerScript::kSilent);
  Mpu401Emulator emulator(sampler.DevicePath());
  Mpu401Link link(emulator, clock, keyboard);
  MidiTransport transport(link, clock, keyboard);
  ASSERT_EQ(transport.OpenSdsTransport(0, 0), kOk);
  double cpu = ThreadCpuSeconds();
  double start = clock.Seconds();
  // A one-second wait for a byte that never comes must end on time yet cost under 0.2 seconds of
  // this thread's processor time, so it blocks instead of polling busily.
  EXPECT_EQ(link.Port().ReceiveMidiByteBy(start + 1.0), MidiTimedOut);
  EXPECT_GT(clock.Seconds() - start, 0.99);
  EXPECT_LT(ThreadCpuSeconds() - cpu, 0.2);
}

TEST_F(EmulatedInterface, BytesReachTheDataRegister) {
  PtySampler sampler(SamplerScript::kSilent);
  Mpu401Emulator emulator(sampler.DevicePath());
  Mpu401Link link(emulator, clock, keyboard);
  MidiTransport transport(link, clock, keyboard);
  // Bytes sent before UART mode were never captured by the card.
  sampler.Send({0x01, 0x02});
  ASSERT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.outgoing.empty(); }, 2));
  ::usleep(20000);
  ASSERT_EQ(transport.OpenSdsTransport(0, 0), kOk);
  sampler.Send({0xFE, 0xFE, 0x42, 0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7});
  // The bytes come back in order with the active-sensing 0xFE values included, so the port filters
  // nothing out.
  for (uint8_t expected : {0xFE, 0xFE, 0x42, 0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7}) {
    EXPECT_EQ(link.Port().ReceiveMidiByteBy(clock.Seconds() + 3.0), expected);
  }
  EXPECT_EQ(link.Port().ReceiveMidiByteBy(clock.Seconds() + 0.2), MidiTimedOut);
}

TEST_F(EmulatedInterface, RegistersAtTheFirstReadBase) {
  PtySampler sampler(SamplerScript::kSilent);
  Mpu401Emulator emulator(sampler.DevicePath());
  // In the MPU-401 status register, bit 6 clear means a byte can be written and bit 7 clear means
  // one waits to be read.
  EXPECT_EQ(emulator.ReadPort(0x221) & 0xC0, 0x80);  // can take a byte, nothing waiting
  emulator.WritePort(0x220, 0x55);                   // not in UART mode: not sent
  // 0xFF resets the card and 0x3F enters UART mode; each is acknowledged with 0xFE in the data
  // register.
  emulator.WritePort(0x221, 0xFF);
  EXPECT_EQ(emulator.ReadPort(0x221) & 0x80, 0);  // the acknowledge waits
  EXPECT_EQ(emulator.ReadPort(0x220), 0xFE);
  emulator.WritePort(0x221, 0x3F);
  EXPECT_EQ(emulator.ReadPort(0x220), 0xFE);
  emulator.WritePort(0x220, 0x66);  // UART mode: goes out
  emulator.WritePort(0x221, 0x3F);  // ignored in UART mode: no acknowledge
  EXPECT_EQ(emulator.ReadPort(0x221) & 0x80, 0x80);
  EXPECT_EQ(emulator.ReadPort(0x330), 0xFF);  // no card there
  ASSERT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.strayBytes > 0; }, 2));
  ::usleep(20000);
  // Only 0x66 reached the sampler, which counts it as a stray byte outside any message.
  EXPECT_EQ(sampler.With([](SimulatedSampler& s) { return s.strayBytes; }), 1);
}

TEST_F(EmulatedInterface, ABreakEndsAnEndlessReplyWaitPromptly) {
  RecordedBreaks breaks;
  // The header is answered, packets are not: the packet's answer is awaited.
  PtySampler sampler(SamplerScript::kSilentFrom);
  sampler.With([](SimulatedSampler& s) { s.targetPacket = 0; });
  Mpu401Emulator emulator(sampler.DevicePath());
  Mpu401Link link(emulator, clock, keyboard);
  MidiTransport transport(link, clock, keyboard);
  ASSERT_EQ(transport.OpenSdsTransport(0, 0), kOk);
  ASSERT_EQ(transport.SendSdsDumpHeader(Header(16, 10)), kOk);
  ASSERT_TRUE(transport.sds.sender.Handshake());
  // The break comes from another thread after 0.3 seconds, as SIGINT to the whole process, while
  // the packet's answer is awaited.
  std::thread breaker([] {
    ::usleep(300000);
    ::kill(::getpid(), SIGINT);
  });
  double start = clock.Seconds();
  auto block = std::make_unique<SampleBlock>();
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 10), *block, 0), kMidiAbort);
  double took = clock.Seconds() - start;
  breaker.join();
  // The break stays pending after the abort and is cleared before closing.
  EXPECT_TRUE(platform::BreakPending());
  EXPECT_GT(took, 0.25);
  EXPECT_LT(took, 2.0);
  // The closing messages still go out to a ready device.
  platform::ClearBreak();
  EXPECT_EQ(transport.CloseSdsTransport(), kOk);
  EXPECT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 2));
}

TEST_F(EmulatedInterface, ADeviceThatGoesAwayEndsWaitsAsTimeOuts) {
  PtySampler sampler(SamplerScript::kSilentFrom);
  sampler.With([](SimulatedSampler& s) { s.targetPacket = 0; });
  Mpu401Emulator emulator(sampler.DevicePath());
  Mpu401Link link(emulator, clock, keyboard);
  MidiTransport transport(link, clock, keyboard);
  ASSERT_EQ(transport.OpenSdsTransport(0, 0), kOk);
  ASSERT_EQ(transport.SendSdsDumpHeader(Header(16, 10)), kOk);
  // Hanging up the terminal after 0.3 seconds takes the device away.
  std::thread unplug([&] {
    ::usleep(300000);
    sampler.HangUp();
  });
  double start = clock.Seconds();
  auto block = std::make_unique<SampleBlock>();
  // The vanished device ends the wait for the packet's answer as a timeout within two seconds and
  // marks the emulator absent.
  EXPECT_EQ(transport.SendSdsPacket(Header(16, 10), *block, 0), kMidiTimeout);
  EXPECT_LT(clock.Seconds() - start, 2.0);
  unplug.join();
  EXPECT_TRUE(emulator.Absent());
  start = clock.Seconds();
  // Closing with the device absent reports a timeout within half a second.
  EXPECT_EQ(transport.CloseSdsTransport(), kMidiTimeout);
  EXPECT_LT(clock.Seconds() - start, 0.5);
}

}  // namespace
}  // namespace kwm::test
