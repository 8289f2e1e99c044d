// The sender driver in the test process, on the fake console, keyboard and clock with an
// in-memory MPU-401 behind its link: keys, the progress bar, /PORT and read failures; and
// the same program over a link in memory.
#include "sender/driver.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/stop_report.hpp"
#include "midi/mpu401/mpu401_link.hpp"
#include "midi/sds_transport.hpp"
#include "platform/process.hpp"
#include "tests/support/sample_files.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/memory_device.hpp"
#include "tests/support/simulated_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

constexpr uint8_t kAck = 0x7F;
constexpr uint8_t kCancel = 0x7D;
using Handshakes = std::vector<std::pair<uint8_t, uint8_t>>;

class SenderDriver : public ::testing::Test {
 protected:
  SenderDriver() { port.Attach(sampler); }
  ~SenderDriver() override {
    // The sender records breaks from the transport's opening on; give them back.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    platform::ClearBreak();
  }

  int Run(std::initializer_list<std::string_view> args) {
    return RunOver(link, ArgumentList(args).Named("kwmsend"));
  }
  // As the program runs it: the outcome reported, then the run ended (its transport
  // closed), giving the exit status.
  int RunOver(MidiLink& over, const ArgumentList& arguments) {
    SenderRun run(host.Services());
    const Outcome outcome = RunSender(arguments, run, over);
    return outcome.ok() ? 0 : ReportStop(outcome.stop(), host.console, nullptr, "kwmsend");
  }
  std::string Kwm(const std::string& name, int samples, uint8_t bits = 16) {
    KwmFields fields;
    fields.bits = bits;
    WriteBytes(dir / name, KwmFile(fields, Words(samples)));
    return dir / name;
  }

  FakeHost host;
  FakeMidiPort port{host.clock};
  Mpu401Link link{port, host.clock, host.keyboard};
  SimulatedSampler sampler{SamplerScript::kAckAll};
  TempDir dir;
};

TEST_F(SenderDriver, EscBeforeTheFirstPacketCancelsPacketZero) {
  const std::string file = Kwm("SHORT.KWM", 30);  // less than one packet of 40
  host.keyboard.keys = {27};
  EXPECT_EQ(Run({file}), 1);
  EXPECT_NE(host.console.Text().find("\nAborted.\n"), std::string::npos);
  EXPECT_TRUE(sampler.arrivals.empty());  // the partly filled packet is not sent
  const Handshakes expected = {{kCancel, 0}, {kAck, 0}, {kCancel, 0}};
  EXPECT_EQ(sampler.handshakes, expected);
}

// A run that stops gives its outcome back with the transport still open: the driver
// reports first, and the run's end then closes it for the sampler.
TEST_F(SenderDriver, AStoppedRunClosesTheTransportAtItsEnd) {
  const std::string file = Kwm("SHORT.KWM", 30);
  host.keyboard.keys = {27};
  {
    SenderRun run(host.Services());
    const Outcome outcome = RunSender(ArgumentList({file}), run, link);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.stop().status, 1);
    EXPECT_EQ(sampler.handshakes, (Handshakes{{kCancel, 0}}));
  }
  EXPECT_EQ(sampler.handshakes, (Handshakes{{kCancel, 0}, {kAck, 0}, {kCancel, 0}}));
}

// A break in the pause after an open-loop packet keeps the next one from going out: the
// CANCEL names the last packet that did.
TEST_F(SenderDriver, BreakInAnOpenLoopPauseCancelsTheLastPacketSent) {
  const std::string file = Kwm("DRUM.KWM", 1010);
  sampler = SimulatedSampler(SamplerScript::kSilent);
  bool raised = false;
  host.clock.onWait = [&](int) {
    if (sampler.arrivals.size() == 3 && !raised) raised = ::raise(SIGINT) == 0;
  };
  EXPECT_EQ(Run({file}), 1);
  host.clock.onWait = nullptr;
  EXPECT_EQ(sampler.arrivals.size(), 3u);
  const Handshakes expected = {{kCancel, 2}, {kAck, 0}, {kCancel, 0}};
  EXPECT_EQ(sampler.handshakes, expected);
}

// Esc while the interface does not answer its reset: "Aborted." and exit status 1, and
// nothing goes out.
TEST_F(SenderDriver, EscWhileTheInterfaceDoesNotAnswer) {
  const std::string file = Kwm("SHORT.KWM", 30);
  port.acknowledges = false;
  host.keyboard.keys = {27};
  EXPECT_EQ(Run({file}), 1);
  EXPECT_EQ(host.console.FinishedLines().back(), "Aborted.");
  EXPECT_TRUE(port.sent.empty());
}

// Esc ends the dump in the wait for an answer or after the step it was pressed in; other
// keys are swallowed, and an Esc with another key behind it (as an arrow key sends) is
// no Esc. Keys are read as soon as a wait begins: here in the wait for the header's ACK.
TEST_F(SenderDriver, OnlyALoneEscAborts) {
  struct Case {
    std::deque<int> keys;
    int exitCode;
    size_t packets;
  };
  const std::vector<Case> cases = {
      {{27}, 1, 0},             //
      {{'a'}, 0, 26},           //
      {{27, '[', 'A'}, 0, 26},  //
      {{'a', 27}, 1, 0},        //
  };
  const std::string file = Kwm("DRUM.KWM", 1010);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    sampler = SimulatedSampler(SamplerScript::kAckAll);
    host.keyboard.keys = c.keys;
    EXPECT_EQ(Run({file}), c.exitCode);
    EXPECT_EQ(sampler.arrivals.size(), c.packets);
    EXPECT_TRUE(sampler.Closed());
  }
}

// A sampler that stops answering ends the run with a message that names the wait, after
// a CANCEL for what was waited on.
TEST_F(SenderDriver, SamplerThatStopsAnsweringEndsTheRun) {
  const std::string file = Kwm("DRUM.KWM", 1010);
  const struct {
    SamplerScript script;
    int target;
    int exitCode;
    std::string last;
    Handshakes handshakes;
  } cases[] = {
      {SamplerScript::kSilentFrom,
       3,
       2,
       "Error: The sampler stopped answering (packet 3).",
       {{kCancel, 3}, {kAck, 0}, {kCancel, 0}}},
      {SamplerScript::kWaitThenSilent,
       -1,
       2,
       "Error: The sampler stopped answering (dump header).",
       {{kCancel, 0}, {kAck, 0}, {kCancel, 0}}},
      {SamplerScript::kWaitThenSilent,
       2,
       2,
       "Error: The sampler stopped answering (packet 2).",
       {{kCancel, 2}, {kAck, 0}, {kCancel, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    host.console = FakeConsole();
    sampler = SimulatedSampler(c.script);
    sampler.targetPacket = c.target;
    const double start = host.clock.now;
    EXPECT_EQ(Run({file}), c.exitCode);
    EXPECT_LT(host.clock.now - start, 40.0);
    const std::vector<std::string> lines = host.console.FinishedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last);
    EXPECT_EQ(sampler.handshakes, c.handshakes);
  }
}

// One pause per step of 600 samples, from a raw source and from an SDS source alike (an
// SDS source is read one packet's worth at a time); /DELAY sets its length.
TEST_F(SenderDriver, OnePausePerStepOf600SamplesWhateverTheSource) {
  // Answers come at once: polling the interface must not eat into the pauses counted.
  port.idleTick = 1e-6;
  Kwm("DRUM.KWM", 1810);
  WriteSdsFile(dir / "DRUM.SDS", 16, Words(1810));
  const struct {
    const char* file;
    std::vector<std::string> options;
    int delay;
    long pauses;
  } cases[] = {
      {"DRUM.KWM", {"/DELAY", "7"}, 7, 4},
      {"DRUM.SDS", {"/DELAY", "7"}, 7, 4},
      {"DRUM.SDS", {"/DELAY", "1000"}, 1000, 4},
      {"DRUM.SDS", {}, 50, 4 + 6},  // with the message pauses of the header and the close
      {"DRUM.SDS", {"/DELAY", "0"}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.delay));
    sampler = SimulatedSampler(SamplerScript::kAckAll);
    host.clock.waits.clear();
    const std::string file = dir / c.file;
    std::vector<std::string> args = c.options;
    args.push_back(file);
    EXPECT_EQ(RunOver(link, ArgumentList(args)), 0);
    EXPECT_EQ(std::count(host.clock.waits.begin(), host.clock.waits.end(), c.delay), c.pauses);
    EXPECT_EQ(sampler.Samples().size(), 1810u);
  }
}

// Under handshake the time a step took counts toward the next step's pause: here the
// first step's last answer comes after a WAIT of 30 ms.
TEST_F(SenderDriver, TheAnswerWaitCountsTowardTheStepPause) {
  const std::string file = Kwm("DRUM.KWM", 1810);
  sampler = SimulatedSampler(SamplerScript::kWaitThenAck);
  sampler.targetPacket = 14;  // the last of the first step
  sampler.pause = 0.030;
  port.idleTick = 1e-6;  // the WAIT alone takes the time
  host.clock.waits.clear();
  EXPECT_EQ(Run({"/DELAY", "50", file}), 0);
  // Steps 1, 3 and 4 pause in full (the header's and the close's message pauses too).
  EXPECT_EQ(std::count(host.clock.waits.begin(), host.clock.waits.end(), 50), 3 + 6);
  const auto shorter = std::find_if(host.clock.waits.begin(), host.clock.waits.end(),
                                    [](int ms) { return ms > 15 && ms < 25; });
  EXPECT_NE(shorter, host.clock.waits.end());
  EXPECT_EQ(sampler.Samples().size(), 1810u);
}

TEST_F(SenderDriver, ProgressBarIsRedOnTheTitleLineOrReverseWhenMonochrome) {
  const std::string file = Kwm("DRUM.KWM", 1010);
  for (bool monochrome : {false, true}) {
    host.console = FakeConsole();
    host.console.monochrome = monochrome;
    ASSERT_EQ(Run({file}), 0);
    ASSERT_FALSE(host.console.paints.empty());
    const FakeConsole::CellPaint& first = host.console.paints.front();
    EXPECT_EQ(first.row, 2);  // the banner's title line
    EXPECT_EQ(first.column, 2);
    EXPECT_EQ(first.attribute, monochrome ? 112 : 71);
    // 600 of 1010 samples: 59 percent of 77 cells.
    EXPECT_EQ(first.count, 45);
    // Swept back cell by cell to the end column.
    EXPECT_EQ(host.console.paints.back().column, 78);
    EXPECT_EQ(host.console.paints.back().attribute, 7);
  }
}

TEST_F(SenderDriver, PortOptionReachesTheInterfaceThere) {
  port.base = 0x300;
  const std::string file = Kwm("DRUM.KWM", 100);
  EXPECT_EQ(Run({"/PORT", "$300", file}), 0);
  EXPECT_TRUE(sampler.headerSeen);
  EXPECT_TRUE(sampler.Closed());
}

// A source that holds fewer samples than its header states is refused before the
// interface is opened, also when it ends where a step would begin.
TEST_F(SenderDriver, ShortSourcesAreRefusedBeforeAnythingIsSent) {
  std::vector<unsigned char> kwm = KwmFile(KwmFields{}, Words(1010));
  kwm.resize(kwm.size() - 410 * 2);
  WriteBytes(dir / "SHORT.KWM", kwm);
  EXPECT_EQ(Run({dir / "SHORT.KWM"}), 2);
  EXPECT_EQ(host.console.FinishedLines().back(),
            "Error: Can't read file (" + UpperCase(dir / "SHORT.KWM") + "). File may be truncated.");
  EXPECT_TRUE(port.sent.empty());
}

// A source cut while it is sent (the file changed under us): the position, the read
// error and exit status 2, after a CANCEL for the packet awaited and the closing pair.
TEST_F(SenderDriver, ASourceCutDuringTheDumpIsCancelled) {
  // Larger than the file layer's read-ahead, so that the cut is seen.
  constexpr int kSamples = 300000;
  std::vector<unsigned char> kwm = KwmFile(KwmFields{}, Words(kSamples));
  const std::string kwmPath = dir / "LONG.KWM";
  const std::string sdsPath = dir / "LONG.SDS";
  WriteSdsFile(sdsPath, 16, Words(kSamples));
  for (const std::string& path : {kwmPath, sdsPath}) {
    SCOPED_TRACE(path);
    if (path == kwmPath) WriteBytes(path, kwm);
    const std::vector<unsigned char> whole = ReadBytes(path);
    sampler = SimulatedSampler(SamplerScript::kAckAll);
    host.console = FakeConsole();
    bool cut = false;
    host.clock.onWait = [&](int) {
      if (cut || sampler.arrivals.size() < 15) return;
      cut = ::truncate(path.c_str(), static_cast<off_t>(whole.size() / 2)) == 0;
    };
    EXPECT_EQ(Run({path}), 2);
    host.clock.onWait = nullptr;
    const std::vector<std::string> lines = host.console.FinishedLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Position: ", 0), 0u);
    EXPECT_EQ(lines.back(), "Error: Can't read file (" + UpperCase(path) + "). File may be truncated.");
    const size_t sent = sampler.arrivals.size();
    EXPECT_LT(sent, static_cast<size_t>(kSamples / 40));
    const Handshakes expected = {
        {kCancel, static_cast<uint8_t>(sent % 128)}, {kAck, 0}, {kCancel, 0}};
    EXPECT_EQ(sampler.handshakes, expected);
  }
}

// /EXTENDED with a sampler that knows the extended header, and one that passes it over:
// the second gets the data open loop after the header's 3 s, and the name all the same.
TEST_F(SenderDriver, TheExtendedHeaderWithSamplersThatKnowItOrNot) {
  KwmFields fields;
  fields.rate = 48000;
  fields.loopStart = 10;
  fields.loopEnd = 90;
  WriteBytes(dir / "PAD.KWM", KwmFile(fields, Words(100)));
  const struct {
    bool knows;
    std::string transfer;
  } cases[] = {
      {true, "Transfer: closed loop, 0 resends, slowest answer 0 ms."},
      {false, "Transfer: open loop (no answer to the dump header)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.knows);
    host.console = FakeConsole();
    sampler = SimulatedSampler(SamplerScript::kAckAll);
    sampler.extendedHeaders = c.knows;
    EXPECT_EQ(Run({"/EXTENDED", "/NUMBER", "300", dir / "PAD.KWM"}), 0);
    const std::vector<std::string> lines = host.console.FinishedLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "               415 bytes");  // 34 + 3 x 127
    EXPECT_EQ(lines.back(), c.transfer);
    EXPECT_EQ(sampler.extendedPassedOver, c.knows ? 0 : 1);
    EXPECT_EQ(sampler.arrivals, std::vector<int>(3, 1));
    const SampleSlot& slot = sampler.slots[300];
    EXPECT_EQ(slot.filled, c.knows);
    EXPECT_TRUE(slot.named);
    EXPECT_EQ(slot.name, "Test sample");
    if (!c.knows) continue;
    EXPECT_TRUE(slot.header.extended);
    EXPECT_EQ(slot.header.rate, 48000u);
    EXPECT_EQ(slot.header.length, 100u);
    EXPECT_EQ(slot.header.loopStart, 10u);
    EXPECT_EQ(slot.header.loopEnd, 90u);
    EXPECT_EQ(slot.header.loopType, 0);
    EXPECT_EQ(slot.header.channels, 1);
    EXPECT_EQ(slot.samples, Words(100));
  }
}

// A sample longer than a standard dump header states (2,097,151 samples) goes out whole
// with /EXTENDED, loop points beyond 21 bits too; without it the run is refused before
// anything is sent. Seven bits make one byte a sample: 120 to a packet.
TEST_F(SenderDriver, TheExtendedHeaderCarriesSamplesBeyondTwentyOneBits) {
  constexpr int kLength = 2097152 + 300;
  KwmFields fields;
  fields.bits = 7;
  fields.loopStart = 2097200;
  fields.loopEnd = kLength - 1;
  const std::vector<uint16_t> words = Words(kLength);
  const std::string file = dir / "LONG.KWM";
  WriteBytes(file, KwmFile(fields, words));
  port.keepEvents = false;  // millions of them
  port.blockWrites = true;
  sampler.extendedHeaders = true;

  EXPECT_EQ(Run({"/DELAY", "0", file}), 2);
  EXPECT_EQ(host.console.FinishedLines().back(),
            "Error: Illegal format (" + UpperCase(file) + ").");
  EXPECT_TRUE(port.sent.empty());

  host.console = FakeConsole();
  EXPECT_EQ(Run({"/EXTENDED", "/DELAY", "0", file}), 0);
  const std::vector<std::string> lines = host.console.FinishedLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end() - 1),
            (std::vector<std::string>{"Written    2097452 samples", "             17479 packets",
                                      "           2219867 bytes"}));  // 34 + 17479 x 127
  EXPECT_EQ(lines.back().rfind("Transfer: closed loop, 0 resends", 0), 0u);
  const SampleSlot& slot = sampler.slots[0];
  ASSERT_TRUE(slot.filled);
  EXPECT_TRUE(slot.header.extended);
  EXPECT_EQ(slot.header.bits, 7);
  EXPECT_EQ(slot.header.length, static_cast<uint32_t>(kLength));
  EXPECT_EQ(slot.header.loopStart, 2097200u);
  EXPECT_EQ(slot.header.loopEnd, static_cast<uint32_t>(kLength - 1));
  std::vector<uint16_t> sevenBits = words;
  for (uint16_t& w : sevenBits) w &= 0xFE00;
  EXPECT_TRUE(slot.samples == sevenBits);  // (no print of two million words on failure)
  EXPECT_EQ(slot.name, "Test sample");
  EXPECT_EQ(sampler.checksumErrors + sampler.sequenceErrors + sampler.malformed, 0);
  EXPECT_TRUE(sampler.Closed());
}

// The driver knows only the link: over a link in memory the same run sends both files
// whole, opens the interface once at the /PORT address and closes it once.
TEST_F(SenderDriver, TheSameRunOverALinkInMemory) {
  const std::string first = Kwm("DRUM.KWM", 1010);
  const std::string second = Kwm("BASS.KWM", 90, 12);
  MemoryDevice device(host.clock, host.keyboard);
  device.Attach(sampler);
  const int code = RunOver(device.link, ArgumentList({"/PORT", "$300", first, second}));
  EXPECT_EQ(code, 0) << host.console.Text();
  ASSERT_EQ(sampler.earlierDumps.size(), 1u);
  EXPECT_EQ(sampler.earlierDumps[0], Words(1010));
  EXPECT_EQ(sampler.Samples().size(), 90u);
  EXPECT_TRUE(sampler.Closed());
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(device.link.opens, 1);
  EXPECT_EQ(device.link.closes, 1);
  EXPECT_EQ(device.link.openedPort, 0x300);
}

}  // namespace
}  // namespace kwm::test
