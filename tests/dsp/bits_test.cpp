#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "dsp/bits_sink.hpp"
#include "dsp/sample_values.hpp"
#include "stage_fixtures.hpp"

namespace kwm::dsp {
namespace {

using testing::CollectSink;
using testing::Feed;
using testing::FeedPlan;
using testing::ToneHeader;

// Keeps a copy of the last block it was given, whole.
class LastBlockSink final : public BlockSink {
 public:
  ErrorCode Begin(const SampleHeader&) override { return kOk; }
  ErrorCode Take(SampleBlock& block) override {
    *last = block;
    return kOk;
  }
  ErrorCode Finish() override { return kOk; }
  std::unique_ptr<SampleBlock> last = std::make_unique<SampleBlock>();
};

// A block of 24-bit samples spread over the whole range.
void FillSpread(SampleBlock& block, bool offsetBinary) {
  block.signedData = offsetBinary ? 0 : 1;
  block.count = 4000;
  uint32_t state = 12345;
  for (uint16_t i = 0; i < block.count; ++i) {
    state = state * 1664525u + 1013904223u;
    StoreSampleValue(block, i, static_cast<int32_t>(state) >> 8, 24);
  }
  MarkWidth(block, 24);
}

TEST(BitsSinkTest, WithoutDitherCutsExactlyAsTheCopyAlwaysHas) {
  for (const uint8_t keepBits : {0, 4, 8, 12, 16, 20, 24}) {
    for (const bool offsetBinary : {false, true}) {
      auto block = std::make_unique<SampleBlock>();
      FillSpread(*block, offsetBinary);
      auto cut = std::make_unique<SampleBlock>(*block);
      if (keepBits != 0) ReduceBlockBits(*cut, keepBits);
      LastBlockSink out;
      BitsSink stage(out, keepBits, 24, Dither::kOff);
      ASSERT_EQ(stage.Take(*block), kOk);
      const SampleBlock& got = *out.last;
      ASSERT_EQ(got.count, cut->count);
      EXPECT_EQ(got.wide, cut->wide) << int{keepBits};
      EXPECT_EQ(got.signedData, cut->signedData);
      for (uint16_t i = 0; i < got.count; ++i) {
        ASSERT_EQ(got.words[i], cut->words[i]) << int{keepBits} << " at " << i;
        ASSERT_EQ(LowBits(got, i), LowBits(*cut, i)) << int{keepBits} << " at " << i;
      }
    }
  }
}

// The dithered error, in steps of the new width, of 24-bit samples reduced to 12 bits.
struct ErrorMoments {
  double mean = 0.0;
  double variance = 0.0;
  double signalCorrelation = 0.0;
};

ErrorMoments DitherError(const std::vector<int32_t>& signal, uint64_t seed) {
  CollectSink out(12);
  BitsSink stage(out, 12, 24, Dither::kTpdf, seed);
  FeedPlan plan;
  plan.step = kMaxBlockSamples;
  EXPECT_EQ(Feed(stage, ToneHeader(48000, static_cast<int64_t>(signal.size()), 24), signal, plan),
            kOk);
  const double n = static_cast<double>(signal.size());
  double errorSum = 0, errorSquares = 0, signalSum = 0, signalSquares = 0, products = 0;
  for (size_t i = 0; i < signal.size(); ++i) {
    const double input = signal[i] / 4096.0;  // 24-bit value in 12-bit steps
    const double error = out.values[i] - input;
    errorSum += error;
    errorSquares += error * error;
    signalSum += input;
    signalSquares += input * input;
    products += error * input;
  }
  ErrorMoments moments;
  moments.mean = errorSum / n;
  moments.variance = errorSquares / n - moments.mean * moments.mean;
  const double signalVariance = signalSquares / n - (signalSum / n) * (signalSum / n);
  const double covariance = products / n - moments.mean * signalSum / n;
  if (signalVariance > 0) {
    moments.signalCorrelation = covariance / std::sqrt(moments.variance * signalVariance);
  }
  return moments;
}

constexpr size_t kDitherSamples = 200000;
// TPDF dither of ±1 step has variance 1/6 step²; rounding the dithered value to the nearest
// step adds an error uniform over ±1/2 step and independent of the input (the dither makes it
// so), variance 1/12: the error's variance is 1/6 + 1/12 = 1/4 step², its mean 0, whatever
// the level.
constexpr double kDitherErrorVariance = 1.0 / 6.0 + 1.0 / 12.0;

class ConstantLevelDitherTest : public ::testing::TestWithParam<double> {};

TEST_P(ConstantLevelDitherTest, ErrorHasMeanZeroAndAQuarterStepSquared) {
  // The level in 12-bit steps, with a fraction of a step the cut would lose.
  const auto level = static_cast<int32_t>(std::lround(GetParam() * 4096.0));
  const ErrorMoments moments = DitherError(std::vector<int32_t>(kDitherSamples, level), 7);
  EXPECT_NEAR(moments.mean, 0.0, 0.01);
  EXPECT_NEAR(moments.variance, kDitherErrorVariance, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Levels, ConstantLevelDitherTest,
                         ::testing::Values(1000.0, 1000.25, 1000.5, 1000.8125, -357.3, 0.0));

TEST(DitherTest, ErrorIsUncorrelatedWithTheSignal) {
  std::vector<int32_t> signal(kDitherSamples);
  for (size_t i = 0; i < signal.size(); ++i) {
    // A slow sine over most of the range: a cut's error would follow it.
    signal[i] = static_cast<int32_t>(
        std::lround(4000000.0 * std::sin(2.0 * std::numbers::pi * 37.0 * i / 48000.0)));
  }
  const ErrorMoments moments = DitherError(signal, 99);
  EXPECT_NEAR(moments.mean, 0.0, 0.01);
  EXPECT_NEAR(moments.variance, kDitherErrorVariance, 0.01);
  EXPECT_LT(std::abs(moments.signalCorrelation), 0.01);
}

TEST(DitherTest, TheSeedDecidesTheNoise) {
  const std::vector<int32_t> signal(5000, 123456);
  const auto reduce = [&](uint64_t seed) {
    CollectSink out(12);
    BitsSink stage(out, 12, 24, Dither::kTpdf, seed);
    EXPECT_EQ(Feed(stage, ToneHeader(48000, 5000, 24), signal, FeedPlan{}), kOk);
    return out.values;
  };
  EXPECT_EQ(reduce(1), reduce(1));
  EXPECT_NE(reduce(1), reduce(2));
}

TEST(DitherTest, NoNarrowingNoNoise) {
  const std::vector<int32_t> signal(3000, -765432);
  for (const uint8_t keepBits : {0, 24}) {
    CollectSink out(24);
    BitsSink stage(out, keepBits, 24, Dither::kTpdf);
    ASSERT_EQ(Feed(stage, ToneHeader(48000, 3000, 24), signal, FeedPlan{}), kOk);
    EXPECT_EQ(out.values, signal);
  }
}

TEST(DitherTest, FullScaleIsHeldNotWrapped) {
  const std::vector<int32_t> signal = {8388607, -8388608, 8388607, -8388608};
  CollectSink out(8);
  BitsSink stage(out, 8, 24, Dither::kTpdf);
  ASSERT_EQ(Feed(stage, ToneHeader(48000, 4, 24), signal, FeedPlan{}), kOk);
  for (size_t i = 0; i < signal.size(); ++i) {
    EXPECT_NEAR(out.values[i], signal[i] / 65536.0, 1.0) << i;
  }
}

}  // namespace
}  // namespace kwm::dsp
