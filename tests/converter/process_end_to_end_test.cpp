// /RATE, /GAIN, /NORMALIZE and /DITHER through the built kwm: a tone made in code, the
// results read back with the library's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/sample_values.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "platform/files.hpp"
#include "tests/converter/fixtures.hpp"

namespace kwm::test {
namespace {

constexpr int kToneRate = 48000;
constexpr double kToneLevel = 16000.0;  // about -6.2 dBFS

// A 1 kHz tone at 48 kHz: 48 samples a period, so 480 is the start of the 11th.
std::vector<int16_t> Tone(int count, double level = kToneLevel) {
  std::vector<int16_t> samples;
  for (int n = 0; n < count; ++n) {
    samples.push_back(static_cast<int16_t>(
        std::lround(level * std::sin(2.0 * std::numbers::pi * 1000.0 * n / kToneRate))));
  }
  return samples;
}

struct SampleFile {
  SampleHeader header;
  std::vector<int32_t> values;  // in steps of the header's width
};

SampleFile ReadSamples(const std::string& path, const std::string& tag) {
  SampleFile result;
  platform::File file = platform::OpenForReading(path);
  SmpExtras extras;
  EXPECT_TRUE(file.IsOpen()) << path;
  EXPECT_EQ(FindFormat(tag)->readHeader(file, result.header, extras), kOk) << path;
  FileSource source(file, result.header, 1000);
  auto block = std::make_unique<SampleBlock>();
  for (int32_t left = result.header.length; left > 0;) {
    const auto n = static_cast<uint16_t>(std::min(left, 1000));
    if (source.Read(*block, n) != kOk) break;
    for (uint16_t i = 0; i < n; ++i) {
      result.values.push_back(dsp::SampleValue(*block, i, result.header.bits));
    }
    left -= n;
  }
  return result;
}

int32_t Peak(const std::vector<int32_t>& values) {
  int32_t peak = 0;
  for (int32_t v : values) peak = std::max(peak, std::abs(v));
  return peak;
}

class KwmProcessing : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(dir / "tone.wav", Wav16(Tone(4800), kToneRate)); }
  RunResult Convert(std::vector<std::string> options, const std::string& destination) {
    options.insert(options.begin(), {"tone.wav", destination});
    return Kwm(dir, options);
  }
  TempDir dir;
};

TEST_F(KwmProcessing, RateGivesTheRoundedLengthAndMovesTheLoopWithTheWaveform) {
  ASSERT_EQ(Convert({"/LOOPSTART", "480", "/LOOPEND", "959"}, "looped.kwm").exitCode, 0);
  const RunResult run = Kwm(dir, {"looped.kwm", "slow.kwm", "/RATE", "32000"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Converted     4800 samples\n\nWritten       3200 samples\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("bytes\nResampled to 32000 Hz\n"), std::string::npos) << run.out;

  const SampleFile slow = ReadSamples(dir / "SLOW.KWM", "KWM");
  EXPECT_EQ(slow.header.rate, 32000);
  EXPECT_EQ(slow.header.length, 3200);
  EXPECT_EQ(slow.header.loopStart, 320);
  EXPECT_EQ(slow.header.loopEnd, 639);  // round(959 × 2/3)
  ASSERT_EQ(slow.values.size(), 3200u);
  // Away from the ends the samples are the same tone at 32 kHz: 32 samples a period, the
  // loop starting where a period starts, as it did at 48 kHz.
  for (int n = 100; n < 3100; ++n) {
    const double ideal = kToneLevel * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 32000.0);
    ASSERT_NEAR(slow.values[static_cast<size_t>(n)], ideal, 2.0) << n;
  }
  EXPECT_NEAR(slow.values[320], 0, 2);
  EXPECT_GT(slow.values[328], 15990);  // a quarter period on: the crest
}

// The stages left idle pass every sample on: the bytes are those of the plain copy.
TEST_F(KwmProcessing, IdleStagesLeaveTheBytesOfThePlainCopy) {
  ASSERT_EQ(Convert({"/FORMAT", "12"}, "plain.wav").exitCode, 0);
  const Bytes plain = ReadBytes(dir / "PLAIN.WAV");
  const std::vector<std::vector<std::string>> idle = {
      {"/FORMAT", "12", "/RATE", "48000"},
      {"/FORMAT", "12", "/GAIN", "0"},
      {"/FORMAT", "12", "/GAIN", "-0"},
  };
  for (const auto& options : idle) {
    const RunResult run = Convert(options, "idle.wav!");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ReadBytes(dir / "IDLE.WAV"), plain) << options[2];
    EXPECT_EQ(run.out.find("Resampled"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Gain"), std::string::npos) << run.out;
  }
  // /DITHER where no bits go: nothing to dither, the source's samples as they were.
  ASSERT_EQ(Convert({}, "whole.wav").exitCode, 0);
  const RunResult run = Convert({"/DITHER"}, "kept.wav");
  EXPECT_EQ(run.out.find("Dithered"), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(dir / "KEPT.WAV"), ReadBytes(dir / "WHOLE.WAV"));
}

TEST_F(KwmProcessing, NormalizeBringsThePeakToTheLevel) {
  const RunResult run = Convert({"/NORMALIZE", "-1"}, "loud.wav");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Gain of +5.2 dB\n"), std::string::npos) << run.out;
  const double target = 32767.0 * std::pow(10.0, -1.0 / 20.0);
  EXPECT_NEAR(Peak(ReadSamples(dir / "LOUD.WAV", "WAV").values), target, 0.5);
  // Without a value: 0 dBFS, the largest positive sample.
  ASSERT_EQ(Convert({"/NORMALIZE"}, "full.wav").exitCode, 0);
  EXPECT_EQ(Peak(ReadSamples(dir / "FULL.WAV", "WAV").values), 32767);
}

TEST_F(KwmProcessing, GainScalesAndAGainThatWouldClipIsRefused) {
  ASSERT_EQ(Convert({"/GAIN", "-3.5"}, "soft.wav").exitCode, 0);
  EXPECT_NEAR(Peak(ReadSamples(dir / "SOFT.WAV", "WAV").values),
              kToneLevel * std::pow(10.0, -3.5 / 20.0), 0.5);

  const RunResult run = Convert({"/GAIN", "7"}, "loud.wav");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, Banner() + "Error: Gain of 7.0 dB would clip. Largest possible: 6.2 dB.\n");
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"SOFT.WAV", "tone.wav"}));
}

TEST_F(KwmProcessing, DitherDiffersFromTheCutAndStaysNearTheSource) {
  ASSERT_EQ(Convert({"/FORMAT", "12"}, "cut.wav").exitCode, 0);
  const RunResult run = Convert({"/FORMAT", "12", "/DITHER"}, "dithered.wav");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("bytes\nDithered to 12 bits\n"), std::string::npos) << run.out;

  const std::vector<int32_t> source = ReadSamples(dir / "tone.wav", "WAV").values;
  const std::vector<int32_t> cut = ReadSamples(dir / "CUT.WAV", "WAV").values;
  const SampleFile dithered = ReadSamples(dir / "DITHERED.WAV", "WAV");
  EXPECT_EQ(dithered.header.bits, 12);
  ASSERT_EQ(dithered.values.size(), source.size());
  EXPECT_NE(dithered.values, cut);
  // One step of 12 bits is 16 of 16 bits: the dither reaches up to one step either way,
  // the rounding half a step more.
  for (size_t i = 0; i < source.size(); ++i) {
    ASSERT_LE(std::abs(dithered.values[i] * 16 - source[i]), 24) << i;
  }
}

TEST_F(KwmProcessing, RefusedValuesWriteNothing) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"/RATE", "999"}, "Value in option /RATE must be in range 1000 to 192000."},
      {{"/GAIN"}, "Missing value in option /GAIN."},
      {{"/GAIN", "loud"}, "Value in option /GAIN must be a number of dB."},
      {{"/GAIN", "-200"}, "Value in option /GAIN must be in range -120 to 120 dB."},
      {{"/GAIN", "1", "/NORMALIZE"}, "Use /GAIN or /NORMALIZE, not both."},
  };
  for (const auto& [options, message] : cases) {
    const RunResult run = Convert(options, "out.wav");
    EXPECT_EQ(run.exitCode, 2) << options[0];
    EXPECT_EQ(run.out, "Error: " + message + "\n");  // the command line is read first
  }
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"tone.wav"}));
}

}  // namespace
}  // namespace kwm::test
