// The receiver driver in the test process, on the fake console, keyboard and clock, with
// an in-memory MPU-401 behind its link whose far side is the sending sampler: files of
// every format and width, the ways a dump fails, Esc, /LISTEN, the summary and the bar;
// and the same program over a link in memory.
#include "receiver/driver.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/stop_report.hpp"
#include "midi/mpu401/mpu401_link.hpp"
#include "platform/process.hpp"
#include "formats/sds_layout.hpp"
#include "sds/handshake.hpp"
#include "tests/support/library_files.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/memory_device.hpp"
#include "tests/support/sending_sampler.hpp"
#include "tests/support/temp_dir.hpp"
#include "receiver/backup_table.hpp"
#include "receiver/dump_link.hpp"
#include "receiver/number_list.hpp"
#include "sds/sample_name.hpp"

namespace kwm::test {
namespace {

DumpPlan Plan(uint8_t bits, int samples) {
  DumpPlan plan = PatternPlan(bits, samples);
  plan.loopStart = 5;
  plan.loopEnd = static_cast<uint32_t>(samples - 2);
  return plan;
}

// The file holds the sampler's samples (their top 16 bits, in the file's sign convention);
// header gets the file's header.
void ExpectHoldsSamples(const std::string& path, const SendingSampler& sampler,
                        SampleHeader& header) {
  std::vector<uint16_t> words;
  ASSERT_EQ(ReadSampleFile(path, header, words), kOk);
  const std::vector<uint16_t> expected = sampler.Top16();
  ASSERT_EQ(words.size(), expected.size());
  for (size_t i = 0; i < words.size(); ++i) {
    ASSERT_EQ(SignalOf(words[i], TagOfPath(path), header.bits),
              static_cast<int16_t>(expected[i] ^ 0x8000))
        << "sample " << i;
  }
}

// A key that is pressed once the fake clock has reached a time; with breakInstead, a
// Ctrl-C (SIGINT) comes at that time instead.
class TimedKeyboard final : public platform::Keyboard {
 public:
  explicit TimedKeyboard(FakeClock& clock) : clock_(clock) {}
  bool KeyWaiting() override {
    const bool due = !taken && at >= 0 && clock_.now >= at;
    if (due && breakInstead) {
      taken = true;
      ::raise(SIGINT);
      return false;
    }
    return due;
  }
  int ReadKey() override {
    if (!KeyWaiting()) return -1;
    taken = true;
    return key;
  }
  double at = -1;
  int key = 27;
  bool breakInstead = false;
  bool taken = false;

 private:
  FakeClock& clock_;
};

class ReceiverDriver : public ::testing::Test {
 protected:
  ~ReceiverDriver() override {
    // The receiver records breaks from the interface's opening on; give them back.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    platform::ClearBreak();
  }

  int Run(SendingSampler& sampler, const std::vector<std::string>& args) {
    SendingSamplerPort port(host.clock, sampler);
    port.base = base;
    port.vanishAt = vanishAt;
    Mpu401Link link(port, host.clock, keyboard);
    start = host.clock.now;
    const int code = RunOver(link, ArgumentList(args).Named("kwmrecv"));
    end = host.clock.now;
    commands = port.commands;
    return code;
  }
  // As the program runs it: the outcome reported, then the run ended (an unfinished file
  // erased, the interface reset), giving the exit status.
  int RunOver(MidiLink& over, const ArgumentList& arguments) {
    ReceiverRun run(services);
    const Outcome outcome = RunReceiver(arguments, run, over);
    return outcome.ok() ? 0 : ReportStop(outcome.stop(), host.console, nullptr, "kwmrecv");
  }
  std::string Out() const { return host.console.Text(); }
  bool Says(const std::string& text) const { return Out().find(text) != std::string::npos; }

  FakeHost host;
  TimedKeyboard keyboard{host.clock};
  // The fakes, with keys that come in time.
  const platform::Host services{host.console, keyboard, host.clock, &host.disk};
  TempDir dir;
  uint16_t base = 0x330;
  double vanishAt = 1e300;
  double start = 0, end = 0;
  std::vector<uint8_t> commands;
};

TEST_F(ReceiverDriver, EveryFormatAndWidthHoldsTheSamples) {
  for (std::string extension : {"SDS", "WAV", "KWM", "SMP"}) {
    for (uint8_t bits : {8, 12, 16, 20, 24, 28}) {
      SCOPED_TRACE(extension + " " + std::to_string(bits) + " bits");
      std::string name = "R";  // appended: "R" + std::string draws a false -Wrestrict at -O3
      name += std::to_string(bits) + '.' + extension;
      const std::string path = dir / name;
      SendingSampler sampler(Plan(bits, 333));
      ASSERT_EQ(Run(sampler, {path}), 0) << Out();
      SampleHeader header;
      ASSERT_NO_FATAL_FAILURE(ExpectHoldsSamples(path, sampler, header));
      EXPECT_EQ(header.bits, extension == "SMP" ? 16 : bits);
      EXPECT_EQ(header.rate, 44099);
      if (extension != "WAV") {
        EXPECT_EQ(header.loopStart, 5);
        EXPECT_EQ(header.loopEnd, 331);
      }
      EXPECT_EQ(ListDir(dir.path()).size(), 1u);  // no temporary file left
      std::filesystem::remove(path);
    }
  }
}

// A run that stops gives its outcome back with the file and the interface as they were:
// the driver reports first, and the run's end then erases the unfinished file and resets
// the interface.
TEST_F(ReceiverDriver, AStoppedRunLeavesNoFileAndResetsTheInterfaceAtItsEnd) {
  SendingSampler stalling(Plan(16, 300), SendScript::kStallAt);
  SendingSamplerPort port(host.clock, stalling);
  Mpu401Link link(port, host.clock, keyboard);
  size_t commandsAtTheStop = 0;
  {
    ReceiverRun run(services);
    const Outcome outcome = RunReceiver(ArgumentList({dir / "S.WAV"}), run, link);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.stop().status, 2);
    EXPECT_EQ(ListDir(dir.path()).size(), 1u);  // the temporary file, until the run ends
    commandsAtTheStop = port.commands.size();
  }
  EXPECT_TRUE(ListDir(dir.path()).empty());
  ASSERT_GT(port.commands.size(), commandsAtTheStop);
  EXPECT_EQ(port.commands.back(), 0xFF);
}

TEST_F(ReceiverDriver, AnSdsFileHoldsTheDumpAsTheSamplerSentIt) {
  SendingSampler sampler(Plan(16, 1001));  // the last packet partly filled
  sampler.answerNumber = 42;
  ASSERT_EQ(Run(sampler, {dir / "D.SDS", "/CHANNEL", "1"}), 0) << Out();
  std::vector<uint8_t> dump = sampler.HeaderBytes(42);
  for (int k = 0; k < sampler.PacketCount(); ++k) {
    const std::vector<uint8_t> packet = sampler.PacketBytes(k);
    dump.insert(dump.end(), packet.begin(), packet.end());
  }
  const std::vector<unsigned char> file = ReadBytes(dir / "D.SDS");
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), dump);
}

TEST_F(ReceiverDriver, SummaryNamesNumbersCountsAndTheFile) {
  SendingSampler sampler(Plan(16, 400), SendScript::kBadChecksumOnce);
  sampler.answerNumber = 9;
  ASSERT_EQ(Run(sampler, {dir / "piano.wav", "/NUMBER", "3"}), 0) << Out();
  EXPECT_TRUE(Says("Sample           9 (asked for 3)\n")) << Out();
  EXPECT_TRUE(Says("Received       400 samples\n"));
  EXPECT_TRUE(Says("                10 packets\n"));
  EXPECT_TRUE(Says("                 1 resends asked for\n"));
  // 44 header bytes, 800 data bytes and the smpl chunk of the dump's loop (68 bytes).
  EXPECT_TRUE(Says("Written        912 bytes (")) << Out();
  EXPECT_TRUE(Says("/PIANO.WAV)\n")) << Out();
  // The bar ran on the banner's title line, in light grey on red.
  ASSERT_FALSE(host.console.paints.empty());
  for (const auto& paint : host.console.paints) EXPECT_EQ(paint.row, 2);
  EXPECT_EQ(host.console.paints.front().attribute, 71);
  // Reset and UART mode at the start, out of UART mode and reset at the end.
  EXPECT_EQ(commands, (std::vector<uint8_t>{0xFF, 0x3F, 0xFF, 0xFF}));
}

TEST_F(ReceiverDriver, ANameWithoutExtensionBecomesKwmAndTheSameNumberIsNotRepeated) {
  SendingSampler sampler(Plan(16, 50));
  ASSERT_EQ(Run(sampler, {dir / "backup", "/NUMBER", "7"}), 0) << Out();
  EXPECT_TRUE(Exists(dir / "BACKUP.KWM"));
  EXPECT_TRUE(Says("Sample           7\n")) << Out();
}

// How a dump fails: one "Error: " line, status 2, within a second after the limit, and
// no file.
TEST_F(ReceiverDriver, FailuresLeaveNoFile) {
  struct Case {
    std::string name;
    SendScript script;
    uint8_t bits;
    std::string message;
    double limit;  // seconds the run may take at most
  };
  const std::vector<Case> cases = {
      {"no answer", SendScript::kNoAnswer, 16, "Error: Received no sample.", 6},
      {"cancel", SendScript::kCancelAt, 16, "Error: Transmission cancelled.", 0.5},
      {"stall", SendScript::kStallAt, 16, "Error: Timeout. No data packet for 2 seconds.", 3.5},
      {"lost packet", SendScript::kSkipPacket, 16,
       "Error: Timeout. No data packet for 2 seconds.", 3.5},
      {"unstorable", SendScript::kHandshake, 29, "Error: Illegal format (MIDI: 29 bits, 300 samples).",
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.console = FakeConsole{};
    DumpPlan plan = Plan(16, 300);
    plan.bits = c.bits;
    SendingSampler sampler(plan, c.script);
    sampler.byteSeconds = kMidiByteSeconds;
    EXPECT_EQ(Run(sampler, {dir / "F.WAV"}), 2);
    EXPECT_TRUE(Says(c.message + "\n")) << Out();
    EXPECT_LT(end - start, c.limit);
    EXPECT_TRUE(ListDir(dir.path()).empty());
    EXPECT_EQ(commands.back(), 0xFF);  // the interface is reset on the way out
  }
}

TEST_F(ReceiverDriver, ADeviceThatGoesAwayEndsTheDumpAtOnce) {
  SendingSampler sampler(Plan(16, 2000));
  sampler.byteSeconds = kMidiByteSeconds;
  vanishAt = host.clock.now + 0.5;
  EXPECT_EQ(Run(sampler, {dir / "V.WAV"}), 2);
  EXPECT_TRUE(Says("Error: Can't receive MIDI data.\n")) << Out();
  EXPECT_LT(end - vanishAt, 0.5);
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

TEST_F(ReceiverDriver, AnExistingFileIsRefusedWithoutTheMarkAndKeptWhenTheDumpFails) {
  const std::vector<unsigned char> old = {'o', 'l', 'd'};
  WriteBytes(dir / "KEEP.WAV", old);
  SendingSampler sampler(Plan(16, 300));
  EXPECT_EQ(Run(sampler, {dir / "keep.wav"}), 2);
  EXPECT_TRUE(Says("Error: Destination file exist. Use '!' to overwrite.\n"));
  EXPECT_TRUE(sampler.replies.empty());  // nothing was asked for

  SendingSampler stalling(Plan(16, 300), SendScript::kStallAt);
  EXPECT_EQ(Run(stalling, {dir / "keep.wav!"}), 2);
  EXPECT_EQ(ReadBytes(dir / "KEEP.WAV"), old);
  EXPECT_EQ(ListDir(dir.path()).size(), 1u);

  SendingSampler good(Plan(16, 300));
  EXPECT_EQ(Run(good, {dir / "keep.wav!"}), 0) << Out();
  EXPECT_EQ(ReadBytes(dir / "KEEP.WAV").size(), 644u + 68);  // with the loop's smpl chunk
  EXPECT_EQ(ListDir(dir.path()).size(), 1u);
}

// A disk that fills up part-way through a dump into an existing file: at the first header
// byte (seen when the first buffer of the file goes out, mid-dump), inside the data, at
// the last byte (the trailer or the last packet, written once every sample is in) or at
// the rename. Each keeps the old file as it was, leaves no temporary file and ends the
// dump for the sampler with a CANCEL, whose number is the packet awaited or, at the end,
// the last packet, which then never gets its ACK.
TEST_F(ReceiverDriver, ADumpCutByAFullDiskKeepsTheOldFileAndCancels) {
  const std::vector<unsigned char> old = {'o', 'l', 'd'};
  for (const std::string extension : {"SDS", "KWM", "WAV", "SMP"}) {
    const std::string name = "KEEP." + extension;
    SendingSampler whole(Plan(16, 150000));  // more than one buffer of the file
    ASSERT_EQ(Run(whole, {dir / name}), 0) << Out();
    const auto size = static_cast<int64_t>(ReadBytes(dir / name).size());
    for (const WriteFailure& c : WriteFailures(size)) {
      SCOPED_TRACE(name + ", " + c.where);
      host.console = FakeConsole{};
      WriteBytes(dir / name, old);
      host.disk = platform::DiskFault{c.failAt, c.renameFails};
      SendingSampler sampler(Plan(16, 150000));
      EXPECT_EQ(Run(sampler, {dir / (name + "!")}), 2);
      EXPECT_TRUE(Says("Error: Can't write file (")) << Out();
      EXPECT_TRUE(Says("/" + name + "). Disk full?\n")) << Out();
      EXPECT_EQ(ReadBytes(dir / name), old);
      EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{name});
      ASSERT_FALSE(sampler.replies.empty());
      const ReceivedReply& cancel = sampler.replies.back();
      EXPECT_EQ(cancel.SubId(), kSubIdCancel);
      int packetAcks = -1;  // the first ACK is the header's
      for (const ReceivedReply& r : sampler.replies) packetAcks += r.SubId() == kSubIdAck;
      const bool atTheEnd = packetAcks + 1 == sampler.PacketCount();
      EXPECT_EQ(atTheEnd, c.failAt != 0 && c.failAt != size / 2);
      EXPECT_EQ(cancel.Number(), packetAcks % 128);
    }
    host.disk = platform::DiskFault{};
    std::filesystem::remove(dir / name);
  }
}

TEST_F(ReceiverDriver, FormatsThatCannotBeWrittenAreRefusedBeforeAnythingIsSent) {
  for (std::string name : {"X.MIDI", "X.TXT"}) {
    SendingSampler sampler(Plan(16, 30));
    EXPECT_EQ(Run(sampler, {dir / name}), 2);
    EXPECT_TRUE(Says("Error: Unknown fileformat (")) << Out();
    EXPECT_TRUE(sampler.replies.empty());
  }
}

TEST_F(ReceiverDriver, EscOrCtrlCSendsACancelForTheAwaitedPacket) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    double escAt;  // seconds after the start
    bool cancelExpected;
    bool ctrlC;
    bool answersNames = true;
    SendScript script = SendScript::kHandshake;
  };
  // Before the dump request the receiver asks for the sample's name: Esc there ends the run
  // with no dump to cancel.
  const std::vector<Case> cases = {
      {"waiting for the name", {}, 0.5, false, false, false},
      {"waiting for the header", {}, 0.3, true, false, true, SendScript::kNoAnswer},
      {"during the dump", {}, 0.5, true, false},
      {"listening", {"/LISTEN"}, 0.5, false, false},
      {"Ctrl-C during the dump", {}, 0.5, true, true},
      {"Ctrl-C while listening", {"/LISTEN"}, 0.5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.console = FakeConsole{};
    SendingSampler sampler(Plan(16, 2000), c.script);
    sampler.byteSeconds = kMidiByteSeconds;
    sampler.answersNames = c.answersNames;
    keyboard.taken = false;
    keyboard.breakInstead = c.ctrlC;
    keyboard.at = host.clock.now + c.escAt;
    std::vector<std::string> args = {dir / "E.WAV"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(sampler, args), 1);
    EXPECT_TRUE(Says("\nAborted.\n")) << Out();
    EXPECT_TRUE(ListDir(dir.path()).empty());
    std::vector<ReceivedReply> cancels;
    for (const ReceivedReply& r : sampler.replies)
      if (r.SubId() == kSubIdCancel) cancels.push_back(r);
    if (!c.cancelExpected) {
      EXPECT_TRUE(sampler.replies.empty());
      continue;
    }
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(sampler.replies.back().SubId(), kSubIdCancel);  // nothing after it
    // The awaited packet: the one after the last acknowledged (0 before the first).
    int packetAcks = -1;  // the first ACK is the header's
    for (const ReceivedReply& r : sampler.replies) packetAcks += r.SubId() == kSubIdAck;
    EXPECT_EQ(cancels[0].Number(), packetAcks < 0 ? 0 : packetAcks % 128);
    if (c.script == SendScript::kHandshake) {
      EXPECT_GT(packetAcks, 0);
    }
  }
}

TEST_F(ReceiverDriver, EscWhileListeningIsNeverLostToTheEndOfAPoll) {
  // The wait for bytes ends every 50 ms; Esc at every point of one such period, in steps
  // finer than the interface's idle tick, so that one comes as a period ends.
  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE(step);
    host.console = FakeConsole{};
    SendingSampler sampler(Plan(16, 100));
    keyboard.taken = false;
    keyboard.breakInstead = false;
    keyboard.at = host.clock.now + 0.5 + step * 0.0005;
    sampler.startAt = keyboard.at + 5;  // a lost Esc: the dump comes and ends the run
    ASSERT_EQ(Run(sampler, {dir / "E.WAV", "/LISTEN"}), 1) << Out();
    EXPECT_LT(end - keyboard.at, 0.2);
  }
}

TEST_F(ReceiverDriver, ListenWaitsWithoutLimitAndSendsNoRequest) {
  SendingSampler sampler(Plan(24, 500));
  sampler.startAt = host.clock.now + 30;  // longer than any limit
  ASSERT_EQ(Run(sampler, {dir / "L.KWM", "/LISTEN", "/CHANNEL", "1"}), 0) << Out();
  EXPECT_EQ(sampler.replies.front().SubId(), kSubIdAck);  // no Dump Request went out
  EXPECT_TRUE(Says("Sample           0\n"));
  EXPECT_TRUE(Exists(dir / "L.KWM"));
}

TEST_F(ReceiverDriver, ChannelAndPortOptions) {
  SendingSampler sampler(Plan(16, 100));
  sampler.channel = 9;
  base = 0x300;
  ASSERT_EQ(Run(sampler, {dir / "C.SDS", "/CHANNEL", "10", "/PORT", "$300"}), 0) << Out();
  EXPECT_EQ(sampler.replies.front().bytes,
            (std::vector<uint8_t>{0xF0, 0x7E, 0x09, 0x03, 0x00, 0x00, 0xF7}));
  SampleHeader header;
  std::vector<uint16_t> words;
  ASSERT_EQ(ReadSampleFile(dir / "C.SDS", header, words), kOk);
  EXPECT_EQ(header.channel, 9);
}

// Early bytes of a data packet gather for a few milliseconds between looks at the link;
// no reply waits for such a pause: not the dump header's (a short message), not a
// packet's (its last bytes are taken as they come).
TEST_F(ReceiverDriver, EveryReplyGoesOutAsSoonAsItsMessageHasArrived) {
  SendingSampler sampler(Plan(16, 200));
  sampler.byteSeconds = kMidiByteSeconds;
  ASSERT_EQ(Run(sampler, {dir / "P.WAV"}), 0) << Out();
  const std::vector<ReceivedReply>& replies = sampler.replies;
  ASSERT_EQ(replies.size(), 2u + static_cast<size_t>(sampler.PacketCount()));
  for (size_t i = 1; i < replies.size(); ++i) {
    // The header (21 bytes) follows the request, each packet (127) the reply before it.
    const double arrived = replies[i - 1].time + (i == 1 ? 21 : 127) * kMidiByteSeconds;
    EXPECT_LT(replies[i].time - arrived, 0.002) << "reply " << i;
  }
}

TEST_F(ReceiverDriver, NoInterfaceIsReportedAfterTheBanner) {
  SendingSampler sampler(Plan(16, 100));
  SendingSamplerPort port(host.clock, sampler);
  port.absent = true;
  Mpu401Link link(port, host.clock, host.keyboard);
  const int code = RunOver(link, ArgumentList({dir / "N.WAV"}));
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(Says("┘\nError: Unable to reset MIDI.\n")) << Out();
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// The driver knows only the link: over a link in memory the same run stores the dump
// whole, opens the interface once at the /PORT address and closes it once on the way out.
TEST_F(ReceiverDriver, TheSameRunOverALinkInMemory) {
  SendingSampler sampler(Plan(16, 333), SendScript::kBadChecksumOnce);
  sampler.byteSeconds = kMidiByteSeconds;
  MemoryDevice device(host.clock, keyboard);
  device.Attach(sampler);
  const std::string path = dir / "M.WAV";
  const int code = RunOver(device.link, ArgumentList({path, "/PORT", "$300"}));
  ASSERT_EQ(code, 0) << Out();
  EXPECT_TRUE(Says("                 1 resends asked for\n")) << Out();
  SampleHeader header;
  ASSERT_NO_FATAL_FAILURE(ExpectHoldsSamples(path, sampler, header));
  EXPECT_EQ(device.link.opens, 1);
  EXPECT_EQ(device.link.closes, 1);
  EXPECT_EQ(device.link.openedPort, 0x300);
}

}  // namespace
}  // namespace kwm::test

namespace kwm::test {
namespace {

// The name comes before the dump; a sampler that ignores the request costs the second the
// receiver waits for it, and the file keeps the name it would have had.
TEST_F(ReceiverDriver, TheSamplersNameGoesIntoTheFileAndTheSummary) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers" : "ignores");
    host.console = FakeConsole{};
    SendingSampler sampler(Plan(16, 200));
    sampler.name = "Piano C3";
    sampler.answersNames = answers;
    const std::string path = dir / (answers ? "N1.KWM" : "N2.KWM");
    ASSERT_EQ(Run(sampler, {path, "/NUMBER", "9"}), 0) << Out();
    ASSERT_EQ(sampler.nameRequests.size(), 1u);
    const auto request = ComposeNameRequest(0, 9);
    EXPECT_EQ(sampler.nameRequests[0].bytes, std::vector<uint8_t>(request.begin(), request.end()));
    SampleHeader header;
    std::vector<uint16_t> words;
    ASSERT_EQ(ReadSampleFile(path, header, words), kOk);
    EXPECT_EQ(header.name.view() == "Piano C3", answers);
    EXPECT_EQ(Says("\nName      Piano C3\n"), answers) << Out();
    EXPECT_EQ(end - start >= kNameWaitSeconds, !answers);
  }
}

TEST(BackupFileNames, NumberNameAndRefusedCharacters) {
  const struct {
    uint16_t number;
    std::string name;
    std::string file;
  } cases[] = {
      {7, "Piano C3", "007 Piano C3.WAV"},
      {12, "", "012.WAV"},
      {16383, "A/B\\C:D*E?F\"G<H>I|J", "16383 A_B_C_D_E_F_G_H_I_J.WAV"},
      {0, "Tab\there ", "000 Tab_here.WAV"},
      {1, "...", "001.WAV"},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupFileName(c.number, c.name, "WAV"), c.file);
}

TEST(NumberLists, RangesListsAndTheirErrors) {
  const struct {
    std::string text;
    std::vector<uint16_t> numbers;
    std::string problem;
  } cases[] = {
      {"5", {5}, ""},
      {"0-3", {0, 1, 2, 3}, ""},
      {"0,5,7-9", {0, 5, 7, 8, 9}, ""},
      {"9,2-3,3", {9, 2, 3}, ""},
      {"$10-$11", {16, 17}, ""},
      {"16383", {16383}, ""},
      {"16384", {}, "Value in option /NUMBER must be in range 0 to 16383."},
      {"1-16384", {}, "Value in option /NUMBER must be in range 0 to 16383."},
      {"x", {}, "Value in option /NUMBER must be a number."},
      {"3-1", {}, "Value in option /NUMBER must be a number, a range or a list."},
      {"1,,2", {}, "Value in option /NUMBER must be a number, a range or a list."},
      {"1-", {}, "Value in option /NUMBER must be a number, a range or a list."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const NumberList list = ParseNumberList(c.text, 16383, "/NUMBER");
    EXPECT_EQ(list.numbers, c.numbers);
    EXPECT_EQ(list.problem, c.problem);
  }
}

// A refused /NUMBER value names the option as it was typed, as kwm and kwmsend do.
TEST_F(ReceiverDriver, ARefusedNumberNamesTheOptionAsTyped) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"/number", "x"}, "Error: Value in option /number must be a number.\n"},
      {{"/Number", "3-1"}, "Error: Value in option /Number must be a number, a range or a list.\n"},
      {{"/nUMBER", "16384"}, "Error: Value in option /nUMBER must be in range 0 to 16383.\n"},
      {{"/NUMBER", "x"}, "Error: Value in option /NUMBER must be a number.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    host.console = FakeConsole{};
    SendingSampler sampler(Plan(16, 50));
    std::vector<std::string> args = c.args;
    args.push_back(dir / "OUT.KWM");
    EXPECT_EQ(Run(sampler, args), 2);
    EXPECT_TRUE(Says(c.message)) << Out();
    EXPECT_TRUE(ListDir(dir.path()).empty());
  }
}

// A sampler's memory: named slots, empty ones, one it cancels, awkward names.
SendingSampler LibrarySampler() {
  SendingSampler sampler(Plan(16, 10));
  sampler.slots[0] = {Plan(16, 300), "Piano C3", false};
  sampler.slots[2] = {Plan(16, 100), "Gone", true};
  sampler.slots[3] = {Plan(8, 250), "", false};
  sampler.slots[4] = {Plan(24, 90), "A/B", false};
  return sampler;
}

TEST_F(ReceiverDriver, BackupFetchesEverySlotIntoItsOwnFile) {
  SendingSampler sampler = LibrarySampler();
  const std::string backup = dir / "BK";
  ASSERT_EQ(Run(sampler, {"/NUMBER", "0-5", backup, "/TYPE", "kwm"}), 0) << Out();
  const struct {
    uint16_t slot;
    std::string file;
  } saved[] = {{0, "000 Piano C3.KWM"}, {3, "003.KWM"}, {4, "004 A_B.KWM"}};
  EXPECT_EQ(ListDir(backup).size(), 3u);
  for (const auto& s : saved) {
    SCOPED_TRACE(s.file);
    SampleHeader header;
    std::vector<uint16_t> words;
    ASSERT_EQ(ReadSampleFile(backup + "/" + s.file, header, words), kOk);
    EXPECT_EQ(header.number, s.slot);
    SendingSampler one(*sampler.slots[s.slot].plan);
    const std::vector<uint16_t> expected = one.Top16();
    ASSERT_EQ(words.size(), expected.size());
    for (size_t i = 0; i < words.size(); ++i) {
      ASSERT_EQ(SignalOf(words[i], "KWM", header.bits), static_cast<int16_t>(expected[i] ^ 0x8000));
    }
    if (!sampler.slots[s.slot].name.empty()) {
      EXPECT_EQ(header.name.view(), sampler.slots[s.slot].name);
    }
  }
  for (const char* line : {"\n     0  Piano C3                  300    16   44099  000 Piano C3.KWM\n",
                           "\n     1  empty\n", "\n     2  cancelled by the sampler\n",
                           "\n     5  empty\n", "\nSaved 3 of 6 samples\n"}) {
    EXPECT_TRUE(Says(line)) << line << Out();
  }
}

// A failure that is no empty or cancelled slot ends the run; Esc ends it as the user's.
// Either way every complete sample stays and no partial one.
TEST_F(ReceiverDriver, BackupEndsOnAFailureOrEscKeepingCompleteSamples) {
  const struct {
    std::string name;
    bool esc;
    int status;
    std::string says;
  } cases[] = {
      {"STALLED", false, 2, "Error: "},
      {"ESC", true, 1, "\nAborted.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.console = FakeConsole{};
    SendingSampler sampler = LibrarySampler();
    sampler.byteSeconds = kMidiByteSeconds;
    sampler.slots[0].plan = Plan(16, 100);             // 3 packets: passes the stall
    sampler.slots[3].plan = PatternPlan(8, 4000);        // long enough to be broken off
    if (!c.esc) {
      sampler.script = SendScript::kStallAt;
      sampler.targetPacket = 3;
    }
    keyboard.taken = false;
    keyboard.at = c.esc ? host.clock.now + 1.2 : -1;
    const std::string backup = dir / c.name;
    ASSERT_EQ(Run(sampler, {"/NUMBER", "0,3,4", backup + "/"}), c.status) << Out();
    EXPECT_TRUE(Says(c.says)) << Out();
    const std::vector<std::string> left = ListDir(backup);
    ASSERT_EQ(left.size(), 1u) << Out();
    EXPECT_EQ(left[0], "000 Piano C3.WAV");
    EXPECT_TRUE(Says("\n     0  Piano C3 ")) << Out();  // the table of what was saved
  }
}

}  // namespace
}  // namespace kwm::test
