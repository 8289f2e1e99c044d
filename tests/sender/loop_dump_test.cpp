// /AUTOLOOP, /CROSSFADE and /TRIM through the built kwmsend: the dump header carries the
// new loop and length, the data the crossfaded samples, and a refusal sends nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "dsp/loop_seam.hpp"
#include "tests/support/sample_files.hpp"
#include "tests/support/loop_signals.hpp"
#include "tests/support/program_process.hpp"
#include "tests/support/simulated_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

// A 16-bit tone of 4800 samples, 30.58 samples a period, as the words of a WAV file (which
// states 22050 Hz: 2 ms are 44 samples).
std::vector<uint16_t> ToneWords() {
  // At 8000 samples a second for 0.6 s, the tone is 4800 samples long, the 0 to 4799 that the
  // /TRIM refusal names.
  Sound sound;
  sound.rate = 8000;
  sound.seconds = 0.6;
  std::vector<uint16_t> words;
  // The cast keeps the low 16 bits of each value.
  for (int32_t v : MakeSound(sound)) words.push_back(static_cast<uint16_t>(v));
  return words;
}

class SenderLoops : public ::testing::Test {
 protected:
  RunResult Send(const std::vector<std::string>& args) {
    RunResult r = RunWithDevice("kwmsend", args, dir.path(), sampler.DevicePath());
    // Waiting for the sampler to see the close keeps the later checks from racing the program's
    // last messages.
    sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5);
    return r;
  }
  TempDir dir;
  PtySampler sampler{SamplerScript::kAckAll};
};

TEST_F(SenderLoops, DumpCarriesTheFoundLoopAndTheCrossfadedSamples) {
  const std::vector<uint16_t> words = ToneWords();
  WriteBytes(dir / "soft tone.wav", WavFile(16, 1, words));
  const RunResult r = Send({"/AUTOLOOP", "100", "/CROSSFADE", "2", "/TRIM", "LOOP", "/DELAY", "0",
                            "soft tone.wav"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // /CROSSFADE 2 at 22050 Hz is 44.1 samples, reported as 44. /TRIM LOOP cuts after the loop end,
  // so the trimmed length should be end + 1.
  static const std::regex found("Loop found   ([0-9]+) to ([0-9]+), seam [^\n]+\nCrossfade of 44 "
                                "samples \\(linear\\)\nTrimmed to ([0-9]+) samples\nLoop seam    "
                                "[^\n]+\nTransfer:");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, found)) << r.out;
  const auto start = static_cast<uint32_t>(std::stoul(m[1]));
  const auto end = static_cast<uint32_t>(std::stoul(m[2]));
  EXPECT_EQ(std::stoul(m[3]), end + 1);
  // 2205 samples are 100 ms at 22050 Hz, matching /AUTOLOOP 100.
  EXPECT_GE(end - start + 1, 2205u);
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.length, end + 1);
    EXPECT_EQ(s.header.loopStart, start);
    EXPECT_EQ(s.header.loopEnd, end);
    EXPECT_EQ(s.header.loopType, 0);  // forward
    const std::vector<uint16_t> sent = s.Samples();
    ASSERT_EQ(sent.size(), end + 1);
    // Offset binary on the wire; the fade's last sample is the one before the start.
    for (uint32_t i = 0; i + 44 <= end; ++i) ASSERT_EQ(sent[i], words[i] ^ 0x8000) << i;
    EXPECT_EQ(sent[end], words[start - 1] ^ 0x8000);
    std::vector<int32_t> values;
    // Flipping the sign bit back and reading the word as int16 recovers the signed samples, so the
    // seam is measured on what arrived.
    for (uint16_t w : sent) values.push_back(static_cast<int16_t>(w ^ 0x8000));
    const dsp::Seam seam = dsp::SeamOf(View(values, 1), start, end, 44);
    EXPECT_TRUE(seam.perfect || seam.db > 40.0) << dsp::SeamText(seam);
  });
}

TEST_F(SenderLoops, RefusedLoopEditSendsNothing) {
  WriteBytes(dir / "TONE.WAV", WavFile(16, 1, ToneWords()));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"/CROSSFADE", "5"}, "Error: /CROSSFADE needs a loop: the sample has none.\n"},
      {{"/TRIM", "10", "5000"}, "Error: The range to keep (10 to 5000) lies outside the sample (0 to 4799).\n"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> args = options;
    args.push_back("TONE.WAV");
    // RunWithDevice is called directly rather than through Send, since a refused run sends no
    // close to wait for.
    const RunResult r = RunWithDevice("kwmsend", args, dir.path(), sampler.DevicePath());
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  }
  ::usleep(50000);
  sampler.With([&](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
}

}  // namespace
}  // namespace kwm::test
