/*
 * Estimates a period from the squared difference of x with itself at each lag, over a stretch in
 * the middle of x. Each value is divided by its running mean, and the first dip below
 * kDipThreshold is taken, or else the lowest value if it is under kNoPeriodAbove. That lag is
 * refined by a parabola through its neighbours, then measured again near 2, 4, 8… times the
 * period, dividing each result by the multiple.
 */
#include "dsp/period_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/squared_distance.hpp"

namespace kwm::dsp {
namespace {

// A dip of the normalised difference below this is a period; above it the sound has none.
constexpr double kDipThreshold = 0.15;
// When no dip falls under 0.15, the lowest normalised value still counts as a period if it is at
// most 0.35.
constexpr double kNoPeriodAbove = 0.35;

double Difference(std::span<const float> x, int64_t first, int64_t span, int64_t lag) {
  const float* a = x.data() + first;
  return SquaredDistance(a, a + lag, static_cast<size_t>(span));
}

// The vertex of the parabola through three points at −1, 0 and +1: an offset from −½ to ½.
double VertexOffset(double left, double middle, double right) {
  // Offsets lean toward the lower neighbour: left 4, middle 1, right 2 give curve 4 and offset
  // 0.5·2/4 = 0.25. A curve of 0 or less has no minimum, so the integer lag stands.
  const double curve = left - 2.0 * middle + right;
  if (curve <= 0.0) return 0.0;
  return std::clamp(0.5 * (left - right) / curve, -0.5, 0.5);
}

}  // namespace

double EstimatePeriod(std::span<const float> x, int64_t minLag, int64_t maxLag) {
  const auto count = static_cast<int64_t>(x.size());
  minLag = std::max<int64_t>(minLag, 2);
  // A third of x bounds the lag so that the stretch and its shifted copy both fit; a lag range too
  // short to hold a dip gives 0.
  maxLag = std::min(maxLag, count / 3);
  if (maxLag <= minLag + 1) return 0.0;
  // The stretch is at least 2048 samples or two of the largest lags, but no longer than what lies
  // before the largest lag's end; first centres it, so reads stop short of count.
  const int64_t span = std::min<int64_t>(count - maxLag - 1, std::max<int64_t>(2048, 2 * maxLag));
  const int64_t first = (count - span - maxLag - 1) / 2;

  std::vector<double> d(static_cast<size_t>(maxLag + 2), 0.0);
  std::vector<double> normal(d.size(), 1.0);
  double running = 0.0;
  for (int64_t lag = 1; lag <= maxLag + 1; ++lag) {
    d[static_cast<size_t>(lag)] = Difference(x, first, span, lag);
    running += d[static_cast<size_t>(lag)];
    // Dividing d(τ) by its mean over lags 1…τ, d(τ)·τ / Σd, means a value of 0.1 is a tenth of the
    // average difference; 1 stands where nothing has accumulated, as in silence.
    normal[static_cast<size_t>(lag)] =
        running > 0.0 ? d[static_cast<size_t>(lag)] * static_cast<double>(lag) / running : 1.0;
  }
  int64_t lag = 0;
  for (int64_t t = minLag; t <= maxLag; ++t) {
    if (normal[static_cast<size_t>(t)] < kDipThreshold) {
      while (t + 1 <= maxLag && normal[static_cast<size_t>(t + 1)] < normal[static_cast<size_t>(t)]) ++t;
      lag = t;
      break;
    }
  }
  if (lag == 0) {
    const auto lowest = std::min_element(normal.begin() + minLag, normal.begin() + maxLag + 1);
    if (*lowest > kNoPeriodAbove) return 0.0;
    lag = lowest - normal.begin();
  }
  // lag lies between minLag (at least 2) and maxLag, so lag − 1 and lag + 1 are both inside d,
  // which holds maxLag + 2 values.
  double period = static_cast<double>(lag) +
                  VertexOffset(d[static_cast<size_t>(lag - 1)], d[static_cast<size_t>(lag)],
                               d[static_cast<size_t>(lag + 1)]);

  // Sharpen over many periods: the dip nearest m·period, m doubling while x reaches.
  const int64_t longSpan = std::min<int64_t>(span, 4096);
  for (int64_t m = 2;; m *= 2) {
    const auto centre = static_cast<int64_t>(std::llround(period * static_cast<double>(m)));
    // The last lag read is best + 1, at most centre + 3, so the loop ends once that lag plus
    // longSpan no longer fits in x.
    if (centre + 3 + longSpan > count) break;
    const int64_t from = (count - longSpan - centre - 3) / 2;
    int64_t best = centre;
    double bestD = Difference(x, from, longSpan, centre);
    for (int64_t l = centre - 2; l <= centre + 2; ++l) {
      if (l < 1 || l == centre) continue;
      const double v = Difference(x, from, longSpan, l);
      if (v < bestD) {
        bestD = v;
        best = l;
      }
    }
    const double offset = VertexOffset(Difference(x, from, longSpan, best - 1), bestD,
                                       Difference(x, from, longSpan, best + 1));
    // Dividing by m divides the error too: an error of 0.1 samples at m = 8 becomes 0.0125 samples
    // per period.
    period = (static_cast<double>(best) + offset) / static_cast<double>(m);
  }
  return period;
}

}  // namespace kwm::dsp
