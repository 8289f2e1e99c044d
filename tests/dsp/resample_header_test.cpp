#include "dsp/resample_header.hpp"

#include <gtest/gtest.h>

namespace kwm::dsp {
namespace {

struct HeaderCase {
  int32_t inRate, outRate, length, loopStart, loopEnd;
  int32_t wantLength, wantStart, wantEnd;
};

class ResampledHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ResampledHeaderTest, LengthAndLoopScaleRoundedInsideTheSample) {
  const HeaderCase& c = GetParam();
  SampleHeader header;
  header.rate = c.inRate;
  header.length = c.length;
  header.loopStart = c.loopStart;
  header.loopEnd = c.loopEnd;
  header.bits = 16;
  const SampleHeader moved = ResampledHeader(header, c.outRate);
  EXPECT_EQ(moved.rate, c.outRate);
  EXPECT_EQ(moved.length, c.wantLength);
  EXPECT_EQ(moved.loopStart, c.wantStart);
  EXPECT_EQ(moved.loopEnd, c.wantEnd);
  EXPECT_EQ(moved.bits, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResampledHeaderTest,
    ::testing::Values(
        // 48000 -> 32000: x 2/3; 100 x 2/3 = 66.67 -> 67, 3 x 2/3 = 2 exactly.
        HeaderCase{48000, 32000, 100, 3, 99, 67, 2, 66},
        // 48000 -> 44100: 1000 x 0.91875 = 918.75 -> 919; 501 -> 460.29 -> 460.
        HeaderCase{48000, 44100, 1000, 501, 999, 919, 460, 918},
        // A half rounds up: 3 x 1/2 = 1.5 -> 2.
        HeaderCase{2000, 1000, 3, 1, 2, 2, 1, 1},
        // Upward: 10 x 4 = 40; the end 9 -> 36.
        HeaderCase{1000, 4000, 10, 0, 9, 40, 0, 36},
        // Points that round past the end are held at the last sample: 7 x 1/8 = 0.875 -> 1,
        // and the loop keeps at least one sample (start == end).
        HeaderCase{8000, 1000, 7, 5, 6, 1, 0, 0},
        // Same rate: nothing moves.
        HeaderCase{44100, 44100, 12345, 100, 200, 12345, 100, 200},
        // An empty sample stays empty.
        HeaderCase{48000, 32000, 0, 0, 0, 0, 0, 0}));

TEST(RateProblemTest, NamesRatesOutOfRange) {
  EXPECT_EQ(RateProblem(1000), "");
  EXPECT_EQ(RateProblem(192000), "");
  EXPECT_EQ(RateProblem(999), "Rate of 999 Hz is out of range (1000 to 192000 Hz).");
  EXPECT_EQ(RateProblem(192001), "Rate of 192001 Hz is out of range (1000 to 192000 Hz).");
}

}  // namespace
}  // namespace kwm::dsp
