/*
 * Checks ProcessingChain end to end by feeding generated tones into a CollectSink. With zero gain
 * and the source's own rate, the 24-bit output must equal a direct feed bit for bit. For a change
 * of rate with normalization, a PeakPass feed comes first and its levels go to PlanGain. The
 * resulting factor is then set on the settings before a second feed through the chain, so the
 * resampled peak lands at the planned level.
 */
#include "dsp/processing_chain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/gain_plan.hpp"
#include "dsp/resample_header.hpp"
#include "stage_fixtures.hpp"

namespace kwm::dsp {
namespace {

using testing::CollectSink;
using testing::Feed;
using testing::FeedPlan;
using testing::SineTone;
using testing::ToneHeader;

TEST(ProcessingChainTest, IdleStagesPass24BitSamplesBitForBit) {
  const auto tone = SineTone(1234.5, 48000, 20000, 8388000.0);
  CollectSink direct(24);
  ASSERT_EQ(Feed(direct, ToneHeader(48000, 20000, 24), tone, FeedPlan{}), kOk);

  ProcessingSettings settings;
  settings.sampleBits = 24;
  settings.rate = 48000;  // the source's own rate
  settings.gainFactor = DecibelsToFactor(0.0);
  CollectSink out(24);
  ProcessingChain chain(out, settings);
  ASSERT_EQ(Feed(chain.Head(), ToneHeader(48000, 20000, 24), tone, FeedPlan{}), kOk);
  // Comparing the raw left-justified words catches any change in the low bits, not only in the
  // values seen at 24 bits.
  EXPECT_EQ(out.raw, direct.raw);
  EXPECT_TRUE(out.finished);
}

// The two passes of a normalization behind a change of rate, as a driver runs them.
TEST(ProcessingChainTest, NormalizesTheResampledSamples) {
  const SampleHeader header = ToneHeader(48000, 30000, 16);
  const auto tone = SineTone(1000.0, 48000, 30000, 9000.0);
  FeedPlan plan;
  plan.bits = 16;
  ProcessingSettings settings;
  settings.rate = 44100;

  PeakPass peakPass(settings);
  ASSERT_EQ(Feed(peakPass.Head(), header, tone, plan), kOk);
  const GainPlan gain = PlanGain({GainMode::kNormalize, -1.0}, peakPass.Levels());
  ASSERT_FALSE(gain.Refused());

  settings.gainFactor = gain.factor;
  CollectSink out(16);
  ProcessingChain chain(out, settings);
  ASSERT_EQ(Feed(chain.Head(), header, tone, plan), kOk);
  // The chain's output header must carry the length that ResampledHeader computes for 44100 Hz,
  // and exactly that many samples must have arrived.
  EXPECT_EQ(out.header.length, ResampledHeader(header, 44100).length);
  ASSERT_EQ(static_cast<int32_t>(out.values.size()), out.header.length);
  int32_t peak = 0;
  for (const int32_t value : out.values) peak = std::max(peak, std::abs(value));
  // -1 dB is about 0.891 of full scale, and the half-step tolerance allows for output samples
  // being rounded to integers.
  EXPECT_LE(std::abs(peak - DecibelsToFactor(-1.0) * FullScale(16)), 0.5);
}

}  // namespace
}  // namespace kwm::dsp
