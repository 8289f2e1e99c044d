// The seam figure: known ratios, the worst channel, the window clipped at the sample's
// ends, integers and floats alike.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/loop_seam.hpp"

namespace kwm::dsp {
namespace {

// Length of each half of ToneThenScaled.
constexpr int64_t kPart = 1000;

// A tone, then the same tone again at `scale` of its level: a loop from 100 to
// kPart + 99 meets a copy of its start scaled by `scale`.
std::vector<float> ToneThenScaled(double scale, double frequency = 0.0123) {
  std::vector<float> x;
  for (int64_t n = 0; n < 2 * kPart; ++n) {
    // n % kPart restarts the phase at kPart, so frame kPart + k is frame k times scale, and a loop
    // from 100 wraps at kPart + 100 onto a scaled copy of the start.
    const double v = 10000.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n % kPart));
    x.push_back(static_cast<float>(n < kPart ? v : v * scale));
  }
  return x;
}

TEST(SeamFigure, HalfWindowIsTwoMillisecondsAndAtLeastSixteen) {
  // 2 ms at 44100 is 88.2, giving 88; at 1000 it is 2, raised to the floor of 16.
  EXPECT_EQ(SeamHalfWindow(44100), 88);
  EXPECT_EQ(SeamHalfWindow(48000), 96);
  EXPECT_EQ(SeamHalfWindow(8000), 16);
  EXPECT_EQ(SeamHalfWindow(1000), 16);
}

TEST(SeamFigure, DifferenceOfAScaledCopyGivesItsRatio) {
  struct Case {
    double scale;
    double db;
  };
  // The figure is 10·log10(signal / difference); a copy scaled by s leaves a difference of (1 -
  // s)·a, giving -20·log10|1 - s|, e.g. 0.9 gives 20 dB and -1 gives a doubled difference, -6.02
  // dB.
  for (const Case& c : {Case{0.9, 20.0}, Case{0.99, 40.0}, Case{0.5, 6.0206}, Case{-1.0, -6.0206}}) {
    const std::vector<float> x = ToneThenScaled(c.scale);
    const Seam seam = SeamOf(Frames<float>{x, 1}, 100, kPart + 99, 88);
    EXPECT_FALSE(seam.perfect);
    EXPECT_NEAR(seam.db, c.db, 0.01) << c.scale;
  }
}

TEST(SeamFigure, IdenticalSamplesArePerfectAndAnEmptyWindowIsTheLowest) {
  const std::vector<float> x = ToneThenScaled(1.0);
  const Seam same = SeamOf(Frames<float>{x, 1}, 100, kPart + 99, 88);
  EXPECT_TRUE(same.perfect);
  EXPECT_EQ(SeamText(same), "perfect");
  const std::vector<int32_t> one{5};
  // A one-frame sample with loop 0..0 has nothing before the start to compare, giving the lowest
  // figure rather than perfect.
  const Seam whole = SeamOf(Frames<int32_t>{one, 1}, 0, 0, 16);
  EXPECT_FALSE(whole.perfect);
  EXPECT_EQ(whole.db, kLowestSeamDb);
}

TEST(SeamFigure, SilentStartBesideADifferenceIsTheLowestFigure) {
  std::vector<int32_t> x(200, 0);
  for (size_t i = 100; i < 200; ++i) x[i] = 1000;
  // The frames around start 20 are all zero while those around the wrap at 121 are 1000: zero
  // signal energy against a real difference.
  const Seam seam = SeamOf(Frames<int32_t>{x, 1}, 20, 120, 16);
  EXPECT_FALSE(seam.perfect);
  EXPECT_EQ(seam.db, kLowestSeamDb);
}

TEST(SeamFigure, WorstChannelCounts) {
  const std::vector<float> left = ToneThenScaled(1.0);
  const std::vector<float> right = ToneThenScaled(0.9, 0.0071);
  std::vector<float> stereo;
  for (size_t i = 0; i < left.size(); ++i) {
    stereo.push_back(left[i]);
    stereo.push_back(right[i]);
  }
  // The left channel alone would be perfect and the right gives 20 dB; the figure reported is the
  // worse channel's.
  const Seam seam = SeamOf(Frames<float>{stereo, 2}, 100, kPart + 99, 88);
  EXPECT_NEAR(seam.db, 20.0, 0.01);
}

TEST(SeamFigure, WindowIsClippedToTheSample) {
  // Loop end at the last sample: only the samples before the wrap are compared, and the
  // start's window reaches back only to sample 0.
  std::vector<int32_t> x;
  for (int32_t n = 0; n < 300; ++n) x.push_back((n * 37) % 101 - 50);
  const int64_t start = 5;
  const int64_t end = 299;
  double signal = 0.0;
  double difference = 0.0;
  // Only frames 0..4 precede start 5, and nothing follows frame 299, so just five pairs are
  // compared: start + k against frame 300 + k.
  for (int64_t k = -5; k <= -1; ++k) {
    const double a = x[static_cast<size_t>(start + k)];
    const double d = a - x[static_cast<size_t>(end + 1 + k)];
    signal += a * a;
    difference += d * d;
  }
  const Seam seam = SeamOf(Frames<int32_t>{x, 1}, start, end, 16);
  ASSERT_FALSE(seam.perfect);
  EXPECT_NEAR(seam.db, 10.0 * std::log10(signal / difference), 1e-9);
}

TEST(SeamFigure, IntegersAndFloatsAgreeAndPrintWithOneDecimal) {
  const std::vector<float> f = ToneThenScaled(0.97);
  std::vector<int32_t> i;
  // The cast truncates toward zero; that small change must move the figure by under 0.05 dB.
  for (float v : f) i.push_back(static_cast<int32_t>(v));
  const Seam a = SeamOf(Frames<float>{f, 1}, 100, kPart + 99, 88);
  const Seam b = SeamOf(Frames<int32_t>{i, 1}, 100, kPart + 99, 88);
  EXPECT_NEAR(a.db, b.db, 0.05);
  // Figures are rounded to one decimal, e.g. 42.26 gives 42.3 and -3.46 gives -3.5.
  EXPECT_EQ(SeamText(Seam{false, 42.26}), "42.3 dB");
  EXPECT_EQ(SeamText(Seam{false, 7.0}), "7.0 dB");
  EXPECT_EQ(SeamText(Seam{false, -3.46}), "-3.5 dB");
  // Below 25 dB a crossfade is called for; a default Seam needs none.
  EXPECT_TRUE(SeamNeedsCrossfade(Seam{false, 24.9}));
  EXPECT_FALSE(SeamNeedsCrossfade(Seam{false, 25.0}));
  EXPECT_FALSE(SeamNeedsCrossfade(Seam{}));
}

}  // namespace
}  // namespace kwm::dsp
