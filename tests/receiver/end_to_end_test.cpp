// The built kwmrecv against the sending sampler on a pseudo-terminal: the emulated
// interface, the real clock, exit statuses and the files left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/formats/library_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/sending_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

DumpPlan Plan(uint8_t bits, int samples) {
  DumpPlan plan;
  plan.bits = bits;
  plan.samples = PatternSamples(samples, bits);
  return plan;
}

RunResult Receive(PtySendingSampler& sampler, const TempDir& dir,
                  const std::vector<std::string>& args) {
  RunOptions options;
  options.directory = dir.path();
  options.env = {{"KWM_MIDI_DEVICE", sampler.DevicePath()}};
  options.timeoutSeconds = 30;
  return RunProgram("kwmrecv", args, options);
}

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
    SendingSampler plan(Plan(16, 2000), c.script);
    plan.noise = c.noise;
    PtySendingSampler sampler(plan);
    const RunResult r = Receive(sampler, dir, {"sample.wav"});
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
    PtySendingSampler sampler(SendingSampler(Plan(16, 2000), c.script));
    const RunResult r = Receive(sampler, dir, {"old.sds!"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, c.message)) << r.out;
    EXPECT_EQ(ReadBytes(dir / "OLD.SDS"), old);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"OLD.SDS"});
  }
}

TEST(ReceiverEndToEnd, ListenTakesADumpTheSamplerStarts) {
  TempDir dir;
  SendingSampler plan(Plan(12, 500));
  plan.channel = 4;
  plan.startAt = 1.0;
  PtySendingSampler sampler(plan);
  const RunResult r = Receive(sampler, dir, {"/LISTEN", "/CHANNEL", "5", "L"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Exists(dir / "L.KWM"));
  sampler.With([](SendingSampler& s) {
    ASSERT_FALSE(s.replies.empty());
    EXPECT_EQ(s.replies.front().SubId(), 0x7F);  // no Dump Request, the header's ACK first
  });
}

TEST(ReceiverEndToEnd, NoDeviceIsAnError) {
  TempDir dir;
  RunOptions options;
  options.directory = dir.path();
  options.env = {{"KWM_MIDI_DEVICE", dir / "nothing-here"}};
  const RunResult r = RunProgram("kwmrecv", {"X.WAV"}, options);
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
