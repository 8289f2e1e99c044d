#include "dsp/loop_seam.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kwm::dsp {

int64_t SeamHalfWindow(int32_t rate) {
  return std::max<int64_t>(16, std::llround(static_cast<double>(rate) * 0.002));
}

template <class T>
Seam SeamOf(const Frames<T>& frames, int64_t start, int64_t end, int64_t halfWindow) {
  const int64_t count = frames.Count();
  // Both s+k and e+1+k inside 0 … count−1.
  const int64_t low = std::max({-halfWindow, -start, -(end + 1)});
  const int64_t high = std::min({halfWindow - 1, count - 1 - start, count - 2 - end});
  if (high < low) return {false, kLowestSeamDb};  // nothing left to judge the wrap by
  double worst = std::numeric_limits<double>::infinity();
  for (int c = 0; c < frames.channels; ++c) {
    double signal = 0.0;
    double difference = 0.0;
    for (int64_t k = low; k <= high; ++k) {
      const double a = frames.At(start + k, c);
      const double d = a - frames.At(end + 1 + k, c);
      signal += a * a;
      difference += d * d;
    }
    if (difference == 0.0) continue;
    const double db = signal > 0.0 ? 10.0 * std::log10(signal / difference) : kLowestSeamDb;
    worst = std::min(worst, std::max(db, kLowestSeamDb));
  }
  if (std::isinf(worst)) return {};
  return {false, worst};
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
