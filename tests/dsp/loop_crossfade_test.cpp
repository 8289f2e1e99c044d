// The crossfade of a loop and the trim of a sample: the step at the wrap, the samples
// left alone, the level across the fade, the loop points after a cut, the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/loop_crossfade.hpp"
#include "dsp/loop_seam.hpp"
#include "dsp/sample_trim.hpp"

namespace kwm::dsp {
namespace {

// Gaussian noise with standard deviation 3000, rounded to integers; a fixed seed makes each run
// repeat the same samples.
std::vector<int32_t> Noise(size_t count, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0.0, 3000.0);
  std::vector<int32_t> x;
  for (size_t i = 0; i < count; ++i) x.push_back(static_cast<int32_t>(std::lround(gauss(random))));
  return x;
}

// Mean square over frames first to last inclusive, hence the count last - first + 1.
double MeanSquare(const std::vector<int32_t>& x, int64_t first, int64_t last) {
  double sum = 0.0;
  for (int64_t i = first; i <= last; ++i) sum += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
  return sum / static_cast<double>(last - first + 1);
}

TEST(Crossfade, LoopEndBecomesTheSampleBeforeTheStartAndNothingElseMoves) {
  const std::vector<int32_t> before = Noise(20000, 3);
  const int64_t start = 5000;
  const int64_t end = 15000;
  // A fade of 1 changes only the end frame; 5000 reaches back to frame 10001.
  for (const int64_t fade : {int64_t{1}, int64_t{441}, int64_t{5000}}) {
    for (const FadeShape shape : {FadeShape::kLinear, FadeShape::kEqualPower}) {
      std::vector<int32_t> x = before;
      Crossfade<int32_t>(x, 1, start, end, fade, shape, -32768, 32767);
      // The end frame takes the value of the frame before the start, so wrapping from end to start
      // plays as start - 1 then start did.
      EXPECT_EQ(x[static_cast<size_t>(end)], before[static_cast<size_t>(start - 1)]);
      for (int64_t i = 0; i < static_cast<int64_t>(x.size()); ++i) {
        // Only the fade's own frames, end - fade + 1 through end, may differ.
        if (i > end - fade && i <= end) continue;
        ASSERT_EQ(x[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << i;
      }
      // The samples leading into the wrap are now those leading into the start.
      const Seam seam = SeamOf(Frames<int32_t>{std::span<const int32_t>(x).first(static_cast<size_t>(end + 1)), 1},
                               start, end, 16);
      if (fade >= 16) {
        EXPECT_GT(seam.db, 15.0) << fade;
      }
    }
  }
}

TEST(Crossfade, UncorrelatedMaterialKeepsItsLevelAcrossTheFade) {
  // Noise: equal power is chosen, and the middle of the fade keeps the level (a linear
  // fade would dip by 3 dB there).
  double kept = 0.0;
  double linear = 0.0;
  double original = 0.0;
  const int64_t start = 20000, end = 60000, fade = 12000;
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    const std::vector<int32_t> before = Noise(80000, seed);
    // Independent noise on the two sides gives a correlation near zero, for which ShapeFor picks
    // equal power.
    const double r = FadeCorrelation<int32_t>(before, 1, start, end, fade);
    EXPECT_LT(std::abs(r), 0.1);
    ASSERT_EQ(ShapeFor(r), FadeShape::kEqualPower);
    std::vector<int32_t> x = before;
    // Limits of ±1e9 keep clamping out of the level figures.
    Crossfade<int32_t>(x, 1, start, end, fade, ShapeFor(r), -1e9, 1e9);
    std::vector<int32_t> y = before;
    Crossfade<int32_t>(y, 1, start, end, fade, FadeShape::kLinear, -1e9, 1e9);
    // At mid-fade a linear fade weights each side 0.5, giving power 0.25 + 0.25 = 0.5, or -3 dB;
    // equal power weights each by √0.5, giving 0.5 + 0.5 = 1.
    const int64_t mid = end - fade / 2;
    kept += MeanSquare(x, mid - 1000, mid + 1000);
    linear += MeanSquare(y, mid - 1000, mid + 1000);
    original += MeanSquare(before, mid - 1000, mid + 1000);
  }
  EXPECT_NEAR(10.0 * std::log10(kept / original), 0.0, 0.5);
  EXPECT_NEAR(10.0 * std::log10(linear / original), -3.0, 0.5);
}

TEST(Crossfade, CorrelatedMaterialIsFadedLinearlyWithoutABump) {
  // A tone whose loop is nearly in phase: linear, and the level stays within 0.5 dB.
  std::vector<int32_t> x;
  for (int n = 0; n < 20000; ++n) {
    x.push_back(static_cast<int32_t>(std::lround(10000.0 * std::sin(2.0 * std::numbers::pi * n / 100.3))));
  }
  // The loop length of 10030 frames is 100 periods of 100.3, so the frames faded together are
  // nearly in phase.
  const int64_t start = 3000, end = 13029, fade = 2000;  // 100 periods less a tenth
  const double r = FadeCorrelation<int32_t>(x, 1, start, end, fade);
  EXPECT_GT(r, 0.9);
  ASSERT_EQ(ShapeFor(r), FadeShape::kLinear);
  const std::vector<int32_t> before = x;
  Crossfade<int32_t>(x, 1, start, end, fade, ShapeFor(r), -32768, 32767);
  // Consecutive 200-frame parts inside the fade, each compared with the same frames before fading.
  for (int64_t part = end - fade + 1; part + 200 <= end; part += 200) {
    const double db = 10.0 * std::log10(MeanSquare(x, part, part + 199) / MeanSquare(before, part, part + 199));
    EXPECT_NEAR(db, 0.0, 0.5) << part;
  }
}

TEST(Crossfade, StereoChannelsFadeEachFromTheirOwnSamples) {
  std::vector<float> x;
  for (int n = 0; n < 400; ++n) {
    x.push_back(static_cast<float>(n));
    x.push_back(static_cast<float>(-n));
  }
  // Channel 0 holds n and channel 1 holds -n; the loop is 100..299 with a fade of 50 over frames
  // 250..299. Frame 299 becomes frame 99 in each channel, while frame 249 (before the fade) and
  // frame 300 (after the loop) stay as they were.
  Crossfade<float>(x, 2, 100, 299, 50, FadeShape::kLinear, -1000, 1000);
  EXPECT_EQ(x[2 * 299], 99.0f);
  EXPECT_EQ(x[2 * 299 + 1], -99.0f);
  EXPECT_EQ(x[2 * 249], 249.0f);
  EXPECT_EQ(x[2 * 300 + 1], -300.0f);
}

TEST(Crossfade, RefusesWhatItCannotFade) {
  struct Case {
    int64_t start, end, fade;
    bool refused;
  };
  // Refused: a fade of 101 would need frames before 0; a fade of 100 is longer than the 50-frame
  // loop 150..199; a fade of 0; an end of 1000 past the last frame.
  for (const Case& c : {Case{100, 999, 100, false}, Case{100, 999, 101, true}, Case{100, 199, 100, false},
                        Case{150, 199, 100, true}, Case{100, 999, 0, true}, Case{100, 1000, 10, true}}) {
    EXPECT_EQ(!CrossfadeProblem(1000, c.start, c.end, c.fade).empty(), c.refused)
        << c.start << " " << c.end << " " << c.fade;
  }
}

TEST(Trim, LoopPointsMoveWithTheCut) {
  struct Case {
    Trim trim;
    TrimLoop loop;
    TrimLoop moved;
  };
  const Case cases[] = {
      {{100, 899}, {true, 200, 799}, {true, 100, 699}},
      {{0, 799}, {true, 200, 799}, {true, 200, 799}},
      {{100, 899}, {false, 0, 999}, {false, 0, 799}},
      {{100, 899}, {false, 500, 999}, {false, 400, 799}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(TrimProblem(1000, c.trim, c.loop).empty());
    const TrimLoop moved = TrimmedLoop(c.trim, c.loop);
    EXPECT_EQ(moved.looped, c.moved.looped);
    EXPECT_EQ(moved.start, c.moved.start);
    EXPECT_EQ(moved.end, c.moved.end);
  }
  // Keeps frames 0 through the loop end; Size counts both ends inclusively, 800.
  const Trim afterLoop = TrimAfterLoop({true, 200, 799});
  EXPECT_EQ(afterLoop.first, 0);
  EXPECT_EQ(afterLoop.last, 799);
  EXPECT_EQ(afterLoop.Size(), 800);
}

TEST(Trim, RefusesRangesOutsideReversedOrCuttingTheLoop) {
  struct Case {
    Trim trim;
    TrimLoop loop;
  };
  const Case cases[] = {
      {{-1, 500}, {}},          {{0, 1000}, {}},          {{600, 500}, {}},
      {{300, 900}, {true, 200, 799}}, {{100, 700}, {true, 200, 799}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(TrimProblem(1000, c.trim, c.loop).empty()) << c.trim.first << " " << c.trim.last;
  }
}

}  // namespace
}  // namespace kwm::dsp
