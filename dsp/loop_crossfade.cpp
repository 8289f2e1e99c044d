/*
 * Checks that a forward loop can take a crossfade, measures how alike the two stretches are, and
 * blends them in place, for int32_t and float samples. CrossfadeProblem must come back empty
 * first, since the other two index the fade samples before the start.
 */
#include "dsp/loop_crossfade.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace kwm::dsp {

std::string CrossfadeProblem(int64_t count, int64_t start, int64_t end, int64_t fade) {
  if (fade < 1) return "The crossfade must be at least one sample long.";
  if (start < 0 || end < start || end >= count) return "The loop lies outside the sample.";
  // The blend reads start − fade … start − 1: start 3 with fade 4 would index before frame 0.
  if (start < fade) {
    return "The loop starts at " + std::to_string(start) + ", before the " + std::to_string(fade) +
           " samples of the crossfade.";
  }
  if (end - start + 1 < fade) {
    return "The loop is " + std::to_string(end - start + 1) + " samples long, shorter than the " +
           std::to_string(fade) + " samples of the crossfade.";
  }
  return {};
}

template <class T>
double FadeCorrelation(std::span<const T> interleaved, int channels, int64_t start, int64_t end,
                       int64_t fade) {
  double lowest = 1.0;
  for (int c = 0; c < channels; ++c) {
    // Pearson's r comes from one pass of running sums, and the n factors cancel in the ratio.
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int64_t i = 0; i < fade; ++i) {
      const double a = static_cast<double>(interleaved[static_cast<size_t>((start - fade + i) * channels + c)]);
      const double b = static_cast<double>(interleaved[static_cast<size_t>((end - fade + 1 + i) * channels + c)]);
      sa += a;
      sb += b;
      saa += a * a;
      sbb += b * b;
      sab += a * b;
    }
    const double n = static_cast<double>(fade);
    const double va = saa - sa * sa / n;
    const double vb = sbb - sb * sb / n;
    // A flat stretch has no defined r and is skipped; if every channel is flat the result stays 1,
    // which picks linear.
    if (va <= 0.0 || vb <= 0.0) continue;
    lowest = std::min(lowest, (sab - sa * sb / n) / std::sqrt(va * vb));
  }
  return lowest;
}

template <class T>
void Crossfade(std::span<T> interleaved, int channels, int64_t start, int64_t end, int64_t fade,
               FadeShape shape, double lowest, double highest) {
  for (int64_t i = 0; i < fade; ++i) {
    // Fade 4 gives t = 0.25, 0.5, 0.75, 1.
    const double t = static_cast<double>(i + 1) / static_cast<double>(fade);
    double keep = 1.0 - t;
    double take = t;
    if (shape == FadeShape::kEqualPower) {
      keep = std::cos(t * std::numbers::pi / 2.0);
      take = std::sin(t * std::numbers::pi / 2.0);
    }
    // Set exactly because cos(π/2) in doubles is not 0: the last faded sample becomes a copy of
    // the one before the start.
    if (i == fade - 1) {
      keep = 0.0;
      take = 1.0;
    }
    for (int c = 0; c < channels; ++c) {
      T& out = interleaved[static_cast<size_t>((end - fade + 1 + i) * channels + c)];
      const double before = static_cast<double>(interleaved[static_cast<size_t>((start - fade + i) * channels + c)]);
      // Equal-power gains sum above 1 mid-fade (about 1.41 at t = 0.5), so the blend can leave the
      // width's range.
      double value = std::clamp(keep * static_cast<double>(out) + take * before, lowest, highest);
      if constexpr (std::is_integral_v<T>) value = std::round(value);
      out = static_cast<T>(value);
    }
  }
}

template double FadeCorrelation(std::span<const int32_t>, int, int64_t, int64_t, int64_t);
template double FadeCorrelation(std::span<const float>, int, int64_t, int64_t, int64_t);
template void Crossfade(std::span<int32_t>, int, int64_t, int64_t, int64_t, FadeShape, double, double);
template void Crossfade(std::span<float>, int, int64_t, int64_t, int64_t, FadeShape, double, double);

}  // namespace kwm::dsp
