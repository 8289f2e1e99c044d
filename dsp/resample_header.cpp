/*
 * Integer arithmetic for how a change of rate moves counts, the length check and the moved
 * header's loop points.
 */
#include "dsp/resample_header.hpp"

#include <algorithm>
#include <cstdint>

namespace kwm::dsp {

std::string RateProblem(int32_t rate) {
  if (rate >= kLowestRate && rate <= kHighestRate) return {};
  return "Rate of " + std::to_string(rate) + " Hz is out of range (" + std::to_string(kLowestRate) +
         " to " + std::to_string(kHighestRate) + " Hz).";
}

int64_t ScaledCount(int64_t count, int32_t inputRate, int32_t outputRate) {
  // Integers throughout, so that the rounding never depends on a double's last bit:
  // counts below 2^31 times rates below 2^18 stay far inside 64 bits.
  return (2 * count * outputRate + inputRate) / (2 * static_cast<int64_t>(inputRate));
}

bool ResampledLengthFits(const SampleHeader& header, int32_t outputRate) {
  return header.rate <= 0 || outputRate <= 0 ||
         ScaledCount(header.length, header.rate, outputRate) <= INT32_MAX;
}

SampleHeader ResampledHeader(const SampleHeader& header, int32_t outputRate) {
  if (outputRate == header.rate) return header;
  SampleHeader moved = header;
  moved.rate = outputRate;
  moved.length = static_cast<int32_t>(ScaledCount(header.length, header.rate, outputRate));
  // An empty sample still gets a last of 0. The end is held inside the sample, and the start at or
  // before the end, so the loop keeps at least one sample. Negative points count as 0.
  const int64_t last = std::max<int64_t>(moved.length - 1, 0);
  const int64_t end = std::clamp<int64_t>(
      ScaledCount(std::max(header.loopEnd, 0), header.rate, outputRate), 0, last);
  const int64_t start = std::clamp<int64_t>(
      ScaledCount(std::max(header.loopStart, 0), header.rate, outputRate), 0, end);
  moved.loopStart = static_cast<int32_t>(start);
  moved.loopEnd = static_cast<int32_t>(end);
  return moved;
}

}  // namespace kwm::dsp
