/*
 * Tests gain planning and the gain stage. PlanGain turns a fixed or normalize setting, plus the
 * sample's peak levels, into either a factor or a refusal message, and GainSink scales samples by
 * that factor. ApplyGain runs samples through a GainSink into a CollectSink, so the planned factor
 * is checked end to end. NeedsPeakPass tells whether a setting needs the peaks measured first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/gain_plan.hpp"
#include "dsp/gain_sink.hpp"
#include "stage_fixtures.hpp"

namespace kwm::dsp {
namespace {

using testing::CollectSink;
using testing::Feed;
using testing::FeedPlan;
using testing::ToneHeader;

// The samples whose extremes are highest and lowest, with a few values between.
std::vector<int32_t> SamplesBetween(int32_t highest, int32_t lowest) {
  // Each extreme appears twice and every other value lies between them, so the output peak comes
  // from highest or lowest alone.
  return {0, highest / 3, lowest, highest, lowest / 2, 1, -1, highest, lowest};
}

// A step of 4 splits even short inputs into several blocks, so block edges get exercised;
// offsetBinary feeds the same values in the other sign format, and the output must not change.
std::vector<int32_t> ApplyGain(const std::vector<int32_t>& samples, double factor, uint8_t bits,
                               bool offsetBinary = false) {
  CollectSink out(bits);
  GainSink stage(out, factor, bits);
  FeedPlan plan;
  plan.bits = bits;
  plan.step = 4;
  plan.offsetBinary = offsetBinary;
  EXPECT_EQ(
      Feed(stage, ToneHeader(44100, static_cast<int64_t>(samples.size()), bits), samples, plan),
      kOk);
  return out.values;
}

struct NormalizeCase {
  uint8_t bits;
  int32_t highest, lowest;
  double level;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

// Normalizing scales the larger of |highest| and |lowest| to `level` dB below full scale for the
// width. Rounding to whole steps leaves at most half a step, e.g. 16 bits, peaks 12000/-9000, 0
// dB: 12000 must land within 0.5 of FullScale(16).
TEST_P(NormalizeTest, PeakLandsOnTheLevelWithinHalfAStep) {
  const NormalizeCase& c = GetParam();
  const GainPlan plan =
      PlanGain({GainMode::kNormalize, c.level}, PeakLevels{c.highest, c.lowest, c.bits});
  ASSERT_FALSE(plan.Refused()) << plan.refusal;
  const auto out = ApplyGain(SamplesBetween(c.highest, c.lowest), plan.factor, c.bits);
  int64_t peak = 0;
  // Widened to int64 before abs, so a 32-bit value at the negative limit cannot overflow.
  for (const int32_t value : out) peak = std::max(peak, std::abs(static_cast<int64_t>(value)));
  EXPECT_LE(std::abs(static_cast<double>(peak) - DecibelsToFactor(c.level) * FullScale(c.bits)),
            0.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeTest,
                         ::testing::Values(NormalizeCase{16, 12000, -9000, 0.0},
                                           NormalizeCase{16, 100, -20000, -6.0},
                                           NormalizeCase{8, 50, -128, 0.0},
                                           NormalizeCase{24, 3000000, -2999999, -0.1},
                                           NormalizeCase{24, 8388607, -5, 0.0},
                                           NormalizeCase{32, 1000000000, -500000000, -3.0}));

struct RefusalCase {
  GainSetting setting;
  PeakLevels peak;
  const char* message;
};

class ClipRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The largest gain named is rounded down to one decimal, so that figure itself plans without
// clipping; TheLargestGainNamedPasses checks that.
TEST_P(ClipRefusalTest, NamesTheLargestGainPossible) {
  const RefusalCase& c = GetParam();
  EXPECT_TRUE(NeedsPeakPass(c.setting));
  EXPECT_EQ(PlanGain(c.setting, c.peak).refusal, c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipRefusalTest,
                         ::testing::Values(
                             // 32767.5 / 28375 is 1.2501 dB: named rounded down.
                             RefusalCase{{GainMode::kFixed, 3.0},
                                         {28375, -100, 16},
                                         "Gain of 3.0 dB would clip. Largest possible: 1.2 dB."},
                             // The negative side limits: 128.5 / 100 is 2.178 dB.
                             RefusalCase{{GainMode::kFixed, 2.5},
                                         {10, -100, 8},
                                         "Gain of 2.5 dB would clip. Largest possible: 2.1 dB."},
                             // Normalizing above full scale asks for 1 dB + 6.02 dB.
                             RefusalCase{{GainMode::kNormalize, 1.0},
                                         {16384, 0, 16},
                                         "Gain of 7.0 dB would clip. Largest possible: 6.0 dB."}));

TEST(GainPlanTest, TheLargestGainNamedPasses) {
  // 1.2 dB is the figure the first refusal case names; it must pass, and 28375 must come out as
  // lround(28375 * factor).
  const GainPlan plan = PlanGain({GainMode::kFixed, 1.2}, {28375, -100, 16});
  EXPECT_FALSE(plan.Refused());
  EXPECT_EQ(ApplyGain({28375}, plan.factor, 16),
            std::vector<int32_t>{static_cast<int32_t>(std::lround(28375 * plan.factor))});
}

// A cut or no gain cannot clip, so no peak pass is needed and an empty PeakLevels is enough;
// normalizing with no peak measured gives factor 1.
TEST(GainPlanTest, CutsAndSilenceNeedNoPeak) {
  EXPECT_FALSE(NeedsPeakPass({GainMode::kFixed, -3.0}));
  EXPECT_FALSE(NeedsPeakPass({GainMode::kNone, 0.0}));
  const GainPlan cut = PlanGain({GainMode::kFixed, -6.0}, PeakLevels{});
  EXPECT_FALSE(cut.Refused());
  EXPECT_DOUBLE_EQ(cut.factor, DecibelsToFactor(-6.0));
  EXPECT_EQ(PlanGain({GainMode::kNormalize, 0.0}, PeakLevels{}).factor, 1.0);
}

TEST(GainSinkTest, ScalesAndRoundsToTheWidth) {
  const double factor = DecibelsToFactor(-6.0);
  const std::vector<int32_t> samples = {0, 1, -1, 3, 1000, -1000, 32767, -32768};
  std::vector<int32_t> expected;
  for (const int32_t value : samples) {
    // Each sample should come out as lround(value * factor), e.g. 3 * 0.501 = 1.504 rounds to 2.
    expected.push_back(static_cast<int32_t>(std::lround(value * factor)));
  }
  for (const bool offsetBinary : {false, true}) {
    EXPECT_EQ(ApplyGain(samples, factor, 16, offsetBinary), expected) << offsetBinary;
  }
}

}  // namespace
}  // namespace kwm::dsp
