/*
 * Computes the seam figure from whole frames or from sums a caller gathered, and prints it. SeamOf
 * gathers each channel's sums over the k that SeamRangeOf allows and passes them to SeamFromSums,
 * so both paths judge alike.
 */
#include "dsp/loop_seam.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kwm::dsp {

int64_t SeamHalfWindow(int32_t rate) {
  // At 44100 Hz, 88.2 rounds to 88; any rate below 8000 Hz gets the floor of 16.
  return std::max<int64_t>(16, std::llround(static_cast<double>(rate) * 0.002));
}

SeamRange SeamRangeOf(int64_t count, int64_t start, int64_t end, int64_t halfWindow) {
  // Both s+k and e+1+k inside 0 … count−1.
  return {std::max({-halfWindow, -start, -(end + 1)}),
          std::min({halfWindow - 1, count - 1 - start, count - 2 - end})};
}

Seam SeamFromSums(std::span<const SeamSums> channels, bool judged) {
  if (!judged) return {false, kLowestSeamDb};  // nothing left to judge the wrap by
  double worst = std::numeric_limits<double>::infinity();
  for (const SeamSums& c : channels) {
    // A matching channel cannot be worst; if all match, worst stays infinite and the seam is
    // perfect.
    if (c.difference == 0.0) continue;
    const double db =
        c.signal > 0.0 ? 10.0 * std::log10(c.signal / c.difference) : kLowestSeamDb;
    worst = std::min(worst, std::max(db, kLowestSeamDb));
  }
  if (std::isinf(worst)) return {};
  return {false, worst};
}

template <class T>
Seam SeamOf(const Frames<T>& frames, int64_t start, int64_t end, int64_t halfWindow) {
  const SeamRange range = SeamRangeOf(frames.Count(), start, end, halfWindow);
  // Clamped at 0 so a negative channel count gives no sums rather than a huge size.
  std::vector<SeamSums> sums(static_cast<size_t>(std::max(frames.channels, 0)));
  for (int c = 0; c < frames.channels; ++c) {
    SeamSums& sum = sums[static_cast<size_t>(c)];
    for (int64_t k = range.low; k <= range.high; ++k) {
      const double a = frames.At(start + k, c);
      const double d = a - frames.At(end + 1 + k, c);
      sum.signal += a * a;
      sum.difference += d * d;
    }
  }
  return SeamFromSums(sums, range.high >= range.low);
}

template Seam SeamOf(const Frames<int32_t>&, int64_t, int64_t, int64_t);
template Seam SeamOf(const Frames<float>&, int64_t, int64_t, int64_t);

std::string SeamText(const Seam& seam) {
  if (seam.perfect) return "perfect";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", seam.db);
  return text;
}

}  // namespace kwm::dsp
