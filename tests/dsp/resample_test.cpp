/*
 * Tests ResampleSink on a 1000 Hz tone at -1 dBFS, 1.5 s long at 48000 Hz, converted to 32000 and
 * 44100 Hz. It checks the output count against ScaledCount, the tone's frequency by zero crossings
 * and by spectrum, and the level of anything else in the spectrum. Loop points must move to the
 * same time and waveform value. Further cases check the count across block sizes, pass-through at
 * an unchanged rate, independence from the sign convention, and refusal of rates or lengths out of
 * range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "dsp/resample_header.hpp"
#include "dsp/resample_sink.hpp"
#include "spectrum.hpp"
#include "stage_fixtures.hpp"

namespace kwm::dsp {
namespace {

using testing::CollectSink;
using testing::Feed;
using testing::FeedPlan;
using testing::SineTone;
using testing::ToneHeader;

constexpr int32_t kInRate = 48000;
constexpr double kToneHz = 1000.0;
constexpr double kAmplitude = 0.89 * (1 << 23);  // -1 dBFS in 24 bits
constexpr int64_t kToneLength = 72000;           // 1.5 s

struct Resampled {
  CollectSink out{24};
  ErrorCode code = kOk;
};

// The stage writes into result.out, which lives in the caller, so the collected header and samples
// stay readable after the stage is gone.
void ResampleTone(int32_t outRate, const SampleHeader& header, Resampled& result) {
  ResampleSink stage(result.out, outRate, 24);
  result.code =
      Feed(stage, header, SineTone(kToneHz, kInRate, header.length, kAmplitude), FeedPlan{});
}

class ToneRateTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(ToneRateTest, KeepsTheToneCleanAtTheRoundedLength) {
  const int32_t outRate = GetParam();
  Resampled result;
  ResampleTone(outRate, ToneHeader(kInRate, kToneLength, 24), result);
  ASSERT_EQ(result.code, kOk);
  ASSERT_TRUE(result.out.finished);
  const auto& samples = result.out.values;
  // For example, 72000 samples become 72000 × 0.91875 = 66150 at 44100 Hz, and 72000 × 2/3 = 48000
  // at 32000 Hz.
  ASSERT_EQ(static_cast<int64_t>(samples.size()), ScaledCount(kToneLength, kInRate, outRate));
  EXPECT_EQ(result.out.header.rate, outRate);
  EXPECT_EQ(result.out.header.length, static_cast<int32_t>(samples.size()));

  // Measured over the whole output, so a drift of more than 0.01 Hz in the effective rate fails.
  EXPECT_NEAR(testing::CrossingFrequency(samples, outRate), kToneHz, 0.01);
  // 32768 samples from the middle, clear of the filter's start and end.
  const size_t start = samples.size() / 2 - 16384;
  const testing::SpectrumPeaks peaks = testing::MeasureSpectrum(samples, start, 32768, outRate);
  // One bin is the tolerance: 32000/32768 ≈ 0.98 Hz and 44100/32768 ≈ 1.35 Hz.
  EXPECT_NEAR(peaks.toneHz, kToneHz, static_cast<double>(outRate) / 32768);
  // Anything outside the tone's main lobe must be over 100 dB below the tone.
  EXPECT_LT(peaks.spuriousDb, -100.0);
}

TEST_P(ToneRateTest, LoopPointsLandOnTheSameWaveformPosition) {
  const int32_t outRate = GetParam();
  SampleHeader header = ToneHeader(kInRate, kToneLength, 24);
  header.loopType = LoopForward;
  // These points fall between output samples. At 44100 Hz, 12007 × 0.91875 = 11031.43 and 60001 ×
  // 0.91875 = 55125.92. At 32000 Hz, they are 8004.67 and 40000.67.
  header.loopStart = 12007;
  header.loopEnd = 60001;
  Resampled result;
  ResampleTone(outRate, header, result);
  ASSERT_EQ(result.code, kOk);
  const SampleHeader& moved = result.out.header;
  for (const auto& [before, after] :
       {std::pair{header.loopStart, moved.loopStart}, std::pair{header.loopEnd, moved.loopEnd}}) {
    const double timeBefore = static_cast<double>(before) / kInRate;
    const double timeAfter = static_cast<double>(after) / outRate;
    // Half an output period is the most that rounding to the nearest output index can shift a
    // point in time.
    EXPECT_LE(std::abs(timeAfter - timeBefore), 0.5 / outRate) << before;
    // The resampled value there is the tone's at that time: no delay crept in.
    const double expected = kAmplitude * std::sin(2.0 * std::numbers::pi * kToneHz * timeAfter);
    // The value must match the ideal sine to within 1e-5 of the amplitude, so a filter delay would
    // show here even with correct indices.
    EXPECT_NEAR(result.out.values[static_cast<size_t>(after)], expected, kAmplitude * 1e-5)
        << before;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ToneRateTest, ::testing::Values(32000, 44100));

struct LengthCase {
  int32_t inRate, outRate;
  int64_t length;
  uint16_t step;
};

class ResampledLengthTest : public ::testing::TestWithParam<LengthCase> {};

// The count must not depend on how the input is cut into blocks, from a step of 3 up to 6000, nor
// on empty or one-sample inputs.
TEST_P(ResampledLengthTest, EveryLengthComesOutExactly) {
  const LengthCase& c = GetParam();
  CollectSink out(16);
  ResampleSink stage(out, c.outRate, 16);
  FeedPlan plan;
  plan.bits = 16;
  plan.step = c.step;
  const auto tone = SineTone(440.0, c.inRate, c.length, 20000.0);
  ASSERT_EQ(Feed(stage, ToneHeader(c.inRate, c.length, 16), tone, plan), kOk);
  EXPECT_EQ(static_cast<int64_t>(out.values.size()), ScaledCount(c.length, c.inRate, c.outRate));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResampledLengthTest,
    ::testing::Values(LengthCase{48000, 32000, 0, 1000}, LengthCase{48000, 32000, 1, 1000},
                      LengthCase{44100, 48000, 7, 3}, LengthCase{22050, 44100, 12001, 120},
                      LengthCase{1000, 192000, 100, 6000}, LengthCase{192000, 1000, 20000, 6000},
                      LengthCase{48000, 44100, 100003, 6000}));

// At an equal rate, the same number of blocks must reach the sink with identical raw words, for
// both sign conventions.
TEST(ResampleSinkTest, SameRatePassesBlocksOnUntouched) {
  for (const bool offsetBinary : {false, true}) {
    const auto tone = SineTone(997.0, 44100, 9000, 8000000.0);
    FeedPlan plan;
    plan.offsetBinary = offsetBinary;
    CollectSink direct(24);
    ASSERT_EQ(Feed(direct, ToneHeader(44100, 9000, 24), tone, plan), kOk);
    CollectSink out(24);
    ResampleSink stage(out, 44100, 24);
    ASSERT_EQ(Feed(stage, ToneHeader(44100, 9000, 24), tone, plan), kOk);
    EXPECT_EQ(out.raw, direct.raw);
    EXPECT_EQ(out.blocks, direct.blocks);
    EXPECT_EQ(out.header.length, 9000);
  }
}

// Results are indexed by the bool, so slot 0 holds two's complement and slot 1 holds offset
// binary.
TEST(ResampleSinkTest, EitherSignConventionGivesTheSameSamples) {
  const auto tone = SineTone(3000.0, 44100, 5000, 30000.0);
  std::vector<int32_t> results[2];
  for (const bool offsetBinary : {false, true}) {
    FeedPlan plan;
    plan.bits = 16;
    plan.offsetBinary = offsetBinary;
    CollectSink out(16);
    ResampleSink stage(out, 22050, 16);
    ASSERT_EQ(Feed(stage, ToneHeader(44100, 5000, 16), tone, plan), kOk);
    results[offsetBinary] = out.values;
  }
  EXPECT_EQ(results[0], results[1]);
  // Halving the rate turns 5000 samples into 2500.
  EXPECT_EQ(results[0].size(), 2500u);
}

// Rates of 500 Hz fall below the accepted 1000 Hz on either side. 20000000 samples × 192 gives
// 3.84e9, past the int32 header length.
TEST(ResampleSinkTest, RefusesWhatItCannotDo) {
  const SampleHeader tooLong = ToneHeader(1000, 20000000, 16);  // 3.84e9 samples at 192 kHz
  EXPECT_FALSE(ResampledLengthFits(tooLong, 192000));
  for (const auto& [header, outRate] :
       {std::pair{ToneHeader(44100, 10, 16), 500}, std::pair{ToneHeader(500, 10, 16), 44100},
        std::pair{tooLong, 192000}}) {
    CollectSink out(16);
    ResampleSink stage(out, outRate, 16);
    EXPECT_EQ(stage.Begin(header), kIllegalFormat) << outRate;
    EXPECT_STRNE(stage.Problem(), "");
    // After a refused Begin, Finish reports the same code again.
    EXPECT_EQ(stage.Finish(), kIllegalFormat);
  }
}

}  // namespace
}  // namespace kwm::dsp
