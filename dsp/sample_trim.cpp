/*
 * Checks that a range to keep fits the sample and holds any loop, and moves the loop points by the
 * range's first sample.
 */
#include "dsp/sample_trim.hpp"

#include <algorithm>

namespace kwm::dsp {

std::string TrimProblem(int64_t count, const Trim& trim, const TrimLoop& loop) {
  if (trim.first > trim.last) {
    return "The range to keep is reversed (" + std::to_string(trim.first) + " to " +
           std::to_string(trim.last) + ").";
  }
  if (trim.first < 0 || trim.last >= count) {
    return "The range to keep (" + std::to_string(trim.first) + " to " + std::to_string(trim.last) +
           ") lies outside the sample (0 to " + std::to_string(count - 1) + ").";
  }
  // Points of an unlooped sample are not checked here; TrimmedLoop brings them inside the range.
  if (loop.looped && (loop.start < trim.first || loop.end > trim.last)) {
    return "The loop (" + std::to_string(loop.start) + " to " + std::to_string(loop.end) +
           ") does not lie inside the range to keep.";
  }
  return {};
}

TrimLoop TrimmedLoop(const Trim& trim, const TrimLoop& loop) {
  // A loop 150 to 400 with first = 100 becomes 50 to 300.
  if (loop.looped) return {true, loop.start - trim.first, loop.end - trim.first};
  const int64_t last = trim.Size() - 1;
  // Keeping 100…499 without a loop, a start of 50 becomes clamp(−50, 0, 399) = 0, and the end
  // becomes 399.
  return {false, std::clamp<int64_t>(loop.start - trim.first, 0, last), last};
}

}  // namespace kwm::dsp
