#pragma once
// The seam figure of a forward loop: how well the samples around the loop start match
// those around the sample after the loop end, i.e. how little the wrap changes.
//
//   seam = 10·log10( Σ x[s+k]² / Σ (x[s+k] − x[e+1+k])² ),  k = −W … W−1
//
// s the loop start, e the loop end (inclusive), W = 2 ms of samples and at least 16; the
// k for which s+k or e+1+k falls outside the sample are left out. Every channel is judged
// and the worst one counts. Higher is better; where the difference is zero the seam is
// perfect. A silent start beside a difference gives the lowest figure, kLowestSeamDb, and
// so does a loop that leaves no k at all (from the first sample to the last): nothing
// tells how its wrap sounds.
#include <cstdint>
#include <span>
#include <string>

#include "dsp/sample_frames.hpp"

namespace kwm::dsp {

inline constexpr double kLowestSeamDb = -99.9;
// Below this the loop clicks audibly on most material: the summaries suggest a crossfade.
inline constexpr double kCrossfadeHintDb = 25.0;

struct Seam {
  bool perfect = true;  // no difference at all
  double db = 0.0;      // the worst channel's figure when not perfect
};

// W for a rate: 2 ms of samples, rounded, and at least 16.
int64_t SeamHalfWindow(int32_t rate);

// The seam of the loop from start to end (inclusive, 0 <= start <= end < Count()).
template <class T>
Seam SeamOf(const Frames<T>& frames, int64_t start, int64_t end, int64_t halfWindow);

// The k the figure takes for a loop of a sample of `count` frames: low … high (none when
// high < low).
struct SeamRange {
  int64_t low = 0;
  int64_t high = -1;
};
SeamRange SeamRangeOf(int64_t count, int64_t start, int64_t end, int64_t halfWindow);

// The sums of one channel: Σ x[s+k]² and Σ (x[s+k] − x[e+1+k])² over the range.
struct SeamSums {
  double signal = 0.0;
  double difference = 0.0;
};

// The figure of the channels' sums (the worst channel counts); `judged` false when the
// range held no k. For a caller that sees the samples pass (a copy block by block).
Seam SeamFromSums(std::span<const SeamSums> channels, bool judged);

// "42.3 dB" or "perfect": the figure as the programs print it.
std::string SeamText(const Seam& seam);

// True when the seam is low enough for the crossfade hint.
inline bool SeamNeedsCrossfade(const Seam& seam) {
  return !seam.perfect && seam.db < kCrossfadeHintDb;
}

}  // namespace kwm::dsp
