#pragma once
// Cutting a sample to a range of its samples: which range /TRIM keeps and where the loop
// points go. The samples themselves are the caller's to move (the kept range in order).
#include <cstdint>
#include <string>

namespace kwm::dsp {

struct TrimLoop {
  bool looped = false;  // a forward or alternating loop; otherwise the end follows the cut
  int64_t start = 0;
  int64_t end = 0;  // inclusive
};

struct Trim {
  int64_t first = 0;
  int64_t last = 0;  // inclusive
  int64_t Size() const { return last - first + 1; }
};

// Why the range cannot be kept of a sample of `count` samples with this loop; empty when
// it can: the range must lie inside the sample, first ≤ last, and a loop inside the range.
std::string TrimProblem(int64_t count, const Trim& trim, const TrimLoop& loop);

// The range that keeps everything up to the loop end (the samples after it never play);
// the caller checks the loop exists.
inline Trim TrimAfterLoop(const TrimLoop& loop) {
  return {0, loop.end};
}

// The loop after the cut: its points moved with the samples. Without a loop, the start is
// held inside the kept samples and the end is the last one.
TrimLoop TrimmedLoop(const Trim& trim, const TrimLoop& loop);

}  // namespace kwm::dsp
