#pragma once
// What a change of rate does to a header: the length becomes round(length × out/in) and
// every loop point moves with the samples, round(p × out/in), kept inside the sample with
// the loop at least one sample long (loopEnd is the loop's last sample).
#include <cstdint>
#include <string>

#include "core/sample_header.hpp"

namespace kwm::dsp {

inline constexpr int32_t kLowestRate = 1000;
inline constexpr int32_t kHighestRate = 192000;

// Empty when the rate can be resampled from or to, else the message to show.
std::string RateProblem(int32_t rate);

// round(count × outputRate / inputRate), halves up, for counts and rates of 0 and more.
int64_t ScaledCount(int64_t count, int32_t inputRate, int32_t outputRate);

// False when the length at outputRate would not fit a header (2^31 samples and more).
bool ResampledLengthFits(const SampleHeader& header, int32_t outputRate);

// The header of the samples at outputRate: rate, length, loopStart and loopEnd changed,
// all else kept. The same header when the rates are equal.
SampleHeader ResampledHeader(const SampleHeader& header, int32_t outputRate);

}  // namespace kwm::dsp
