// The built kwmrecv against the sending sampler on a pseudo-terminal: the emulated
// interface, the real clock, exit statuses and the files left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formats/sds_layout.hpp"
#include "sds/handshake.hpp"
#include "tests/support/library_files.hpp"
#include "tests/support/program_process.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/sending_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ReceiverEndToEnd, DumpsArriveWhateverTheSamplerDoes) {
  struct Case {
    std::string name;
    SendScript script;
    bool noise;
  };
  const std::vector<Case> cases = {
      {"handshake", SendScript::kHandshake, false},
      {"open loop with noise", SendScript::kOpenLoop, true},
      {"bad checksum", SendScript::kBadChecksumOnce, false},
      {"repeated packet", SendScript::kRepeatPacket, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SendingSampler plan(PatternPlan(16, 2000), c.script);
    plan.noise = c.noise;
    PtySendingSampler sampler(plan);
    const RunResult r =
        RunWithDevice("kwmrecv", {"sample.wav"}, dir.path(), sampler.DevicePath(), 30);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "Received      2000 samples\n")) << r.out;
    SampleHeader header;
    std::vector<uint16_t> words;
    ASSERT_EQ(ReadSampleFile(dir / "SAMPLE.WAV", header, words), kOk);
    const std::vector<uint16_t> expected = plan.Top16();
    ASSERT_EQ(words.size(), expected.size());
    for (size_t i = 0; i < words.size(); ++i) {
      ASSERT_EQ(SignalOf(words[i], "WAV", 16), static_cast<int16_t>(expected[i] ^ 0x8000));
    }
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"SAMPLE.WAV"});
    // Every packet was answered in time: the sampler never had to go on unanswered.
    sampler.With([](SendingSampler& s) { EXPECT_EQ(s.replyTimeouts, 0); });
  }
}

TEST(ReceiverEndToEnd, FailedDumpsEndWithStatusTwoAndLeaveTheOldFile) {
  struct Case {
    std::string name;
    SendScript script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"cancel", SendScript::kCancelAt, "Error: Transmission cancelled.\n"},
      {"stall", SendScript::kStallAt, "Error: Timeout. No data packet for 2 seconds.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<unsigned char> old = {1, 2, 3, 4};
    WriteBytes(dir / "OLD.SDS", old);
    PtySendingSampler sampler(SendingSampler(PatternPlan(16, 2000), c.script));
    const RunResult r =
        RunWithDevice("kwmrecv", {"old.sds!"}, dir.path(), sampler.DevicePath(), 30);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, c.message)) << r.out;
    EXPECT_EQ(ReadBytes(dir / "OLD.SDS"), old);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"OLD.SDS"});
  }
}

TEST(ReceiverEndToEnd, ListenTakesADumpTheSamplerStarts) {
  TempDir dir;
  SendingSampler plan(PatternPlan(12, 500));
  plan.channel = 4;
  plan.startAt = 1.0;
  PtySendingSampler sampler(plan);
  const RunResult r = RunWithDevice("kwmrecv", {"/LISTEN", "/CHANNEL", "5", "L"}, dir.path(),
                                      sampler.DevicePath(), 30);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Exists(dir / "L.KWM"));
  sampler.With([](SendingSampler& s) {
    ASSERT_FALSE(s.replies.empty());
    EXPECT_EQ(s.replies.front().SubId(), 0x7F);  // no Dump Request, the header's ACK first
  });
}

// /PORT through the built program: the interface at another base takes the dump alike.
TEST(ReceiverEndToEnd, PortOptionTakesTheInterfaceAtAnotherBase) {
  TempDir dir;
  PtySendingSampler sampler(SendingSampler(PatternPlan(16, 300)));
  const RunResult r =
      RunWithDevice("kwmrecv", {"/PORT", "$300", "P.WAV"}, dir.path(), sampler.DevicePath(), 30);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Exists(dir / "P.WAV"));
}

// kwmrecv on a terminal as a person runs it: the keyboard code reads the terminal, and a
// Ctrl-C typed there is the signal it is from a shell. Esc and Ctrl-C end a dump under
// way, or the wait of /LISTEN, with status 1 and no file.
TEST(ReceiverEndToEnd, EscAndCtrlCOnTheKeyboardEndTheRun) {
  enum class How { kEscKey, kCtrlCKey, kInterruptSignal };
  struct Case {
    std::string name;
    bool listen;  // waiting for a dump the sampler never starts
    How how;
  };
  const std::vector<Case> cases = {
      {"Esc during the dump", false, How::kEscKey},
      {"Ctrl-C typed during the dump", false, How::kCtrlCKey},
      {"SIGINT during the dump", false, How::kInterruptSignal},
      {"Esc while listening", true, How::kEscKey},
      {"Ctrl-C typed while listening", true, How::kCtrlCKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<unsigned char> old = {1, 2, 3, 4};
    WriteBytes(dir / "OLD.SDS", old);
    // A minute at MIDI speed: it is well under way, never over, when the user ends it.
    SendingSampler plan(PatternPlan(16, 60000));
    plan.byteSeconds = kMidiByteSeconds;
    PtySendingSampler sampler(plan);
    std::vector<std::string> args = {"old.sds!"};
    if (c.listen) args.insert(args.begin(), "/LISTEN");
    ProgramProcess process("kwmrecv", args, dir.path(), sampler.DevicePath(),
                           ProcessTerminal::kWhole);
    if (c.listen) {
      // The interface is open once its terminal is in raw mode; then the run listens.
      const int device = sampler.TerminalFd();
      ASSERT_TRUE(sampler.WaitUntil(
          [device](const SendingSampler&) {
            struct termios mode {};
            return ::tcgetattr(device, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
          },
          20));
      ::sleep(1);  // past the few steps to the wait, on a loaded machine too
    } else {
      // The request, the header's ACK and three packets' ACKs.
      ASSERT_TRUE(
          sampler.WaitUntil([](const SendingSampler& s) { return s.replies.size() >= 5; }, 20));
    }
    if (c.how == How::kInterruptSignal) {
      process.Signal(SIGINT);
    } else {
      process.PressKey(c.how == How::kEscKey ? 27 : 3);
    }
    const RunResult r = process.Finish(30);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(Contains(r.out, "Aborted.")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Error")) << r.out;
    // No file, no temporary one; the file named with "!" as it was.
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"OLD.SDS"});
    EXPECT_EQ(ReadBytes(dir / "OLD.SDS"), old);
    // The keyboard terminal back in its line mode with echo.
    struct termios mode {};
    ASSERT_EQ(::tcgetattr(process.KeyboardFd(), &mode), 0);
    EXPECT_NE(mode.c_lflag & ICANON, 0u);
    EXPECT_NE(mode.c_lflag & ECHO, 0u);

    if (c.listen) {
      ::usleep(200000);  // anything the run sent has arrived by now
      sampler.With([](SendingSampler& s) { EXPECT_TRUE(s.replies.empty()); });
      continue;
    }
    ASSERT_TRUE(sampler.WaitUntil([](const SendingSampler& s) { return s.finished; }, 5));
    sampler.With([](SendingSampler& s) {
      EXPECT_LT(s.packetsSent, s.PacketCount());
      // The CANCEL comes last and carries the number of the packet awaited: the one
      // after the last packet answered.
      ASSERT_GE(s.replies.size(), 6u);
      const ReceivedReply& cancel = s.replies.back();
      EXPECT_EQ(cancel.bytes, (std::vector<uint8_t>{kSysexStart, kNonRealtime, 0, kSubIdCancel,
                                                    cancel.Number(), kSysexEnd}));
      const ReceivedReply& last = s.replies[s.replies.size() - 2];
      ASSERT_EQ(last.SubId(), kSubIdAck);
      EXPECT_EQ(cancel.Number(), (last.Number() + 1) % 128);
    });
  }
}

TEST(ReceiverEndToEnd, NoDeviceIsAnError) {
  TempDir dir;
  const RunResult r = RunWithDevice("kwmrecv", {"X.WAV"}, dir.path(), dir / "nothing-here");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(Contains(r.out, "┘\nError: Unable to reset MIDI.\n")) << r.out;
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

TEST(ReceiverEndToEnd, HelpAndVersion) {
  for (std::string request : {"?", "--help", "-h"}) {
    const RunResult r = RunProgram("kwmrecv", {request});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Contains(r.out, "Usage:  kwmrecv  [/options]  file\n")) << request;
    EXPECT_TRUE(Contains(r.out, "/LISTEN")) << request;
  }
  const RunResult none = RunProgram("kwmrecv", {});
  EXPECT_TRUE(Contains(none.out, "Usage:  kwmrecv"));
  const RunResult version = RunProgram("kwmrecv", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "kwmrecv 1.0\n");
}

}  // namespace
}  // namespace kwm::test
