// The loop options on a take SoX writes (48 kHz, 24-bit, stereo): the README's one command
// makes it ready for a 12-bit 32 kHz sampler, and the loop kwm writes into a WAV file is
// the one libsndfile reads, at the length every peer decodes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/interop/peers.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

using test::FindTool;
using test::RunTool;

TEST(LoopPeers, OneCommandPreparesASoxTakeAndPeersReadTheLoop) {
  const std::string sox = FindTool("sox");
  if (sox.empty()) GTEST_SKIP() << "sox is not installed";
  test::TempDir dir;
  // A tone a little out of tune in both channels, the right one softer, with a fade-in.
  ASSERT_TRUE(RunTool(sox, {"-R", "-n", "-r", "48000", "-b", "24", "-c", "2", "take one.wav",
                            "synth", "2", "sine", "261.63", "sine", "261.63", "vol", "0.6",
                            "remix", "1", "2v0.7", "fade", "0.05"},
                      dir.path()));
  test::RunOptions options;
  options.directory = dir.path();
  const test::RunResult run = test::RunProgram(
      "kwm", {"take one.wav", "ready.wav", "/MONO", "MIX", "/RATE", "32000", "/AUTOLOOP",
              "/CROSSFADE", "10", "/TRIM", "LOOP", "/NORMALIZE", "-1", "/FORMAT", "12", "/DITHER"},
      options);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  static const std::regex found("Loop found   ([0-9]+) to ([0-9]+), seam [^\n]+\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, found)) << run.out;
  const long start = std::stol(m[1]);
  const long end = std::stol(m[2]);
  EXPECT_GE(end - start + 1, 16000);  // 500 ms at 32 kHz
  EXPECT_NE(run.out.find("Trimmed to " + std::to_string(end + 1) + " samples\n"), std::string::npos)
      << run.out;
  // The seam after dither to 12 bits: far above the hint's 25 dB.
  // kwm names what it writes in upper case.
  const test::RunResult shown = test::RunProgram("kwm", {"/SEAM", "READY.WAV"}, options);
  static const std::regex seam("Loop seam: (perfect|([0-9.]+) dB)\n");
  ASSERT_TRUE(std::regex_search(shown.out, m, seam)) << shown.out;
  if (m[1] != "perfect") {
    EXPECT_GE(std::stod(m[2]), 40.0) << shown.out;
  }

  const std::string info = FindTool("sndfile-info");
  if (!info.empty()) {
    const test::RunResult r = test::RunProgram(info, {"--instrument", "READY.WAV"}, options);
    // libsndfile states a loop's end one past its last frame.
    const std::regex loop("Start : +" + std::to_string(start) + " +End : +" + std::to_string(end + 1) + "\\b");
    EXPECT_TRUE(std::regex_search(r.out, loop)) << r.out;
  }
  // SoX reads no 12-bit WAV: ffmpeg or libsndfile decode it.
  const std::string ffmpeg = FindTool("ffmpeg");
  if (!ffmpeg.empty()) {
    ASSERT_TRUE(RunTool(ffmpeg, {"-v", "error", "-y", "-i", "READY.WAV", "-f", "s32le", "ready.raw"},
                        dir.path()));
    EXPECT_EQ(test::Raw32(dir / "ready.raw").size(), static_cast<size_t>(end + 1));
  }
}

}  // namespace
}  // namespace kwm
