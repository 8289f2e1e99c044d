#pragma once
// The sum of squared differences of two runs of floats: the inner loop of the loop search
// and the period estimate.
#include <cstddef>

namespace kwm::dsp {

// Σ (a[i] − b[i])² for i < n, in eight float lanes that the compiler can vectorise.
inline double SquaredDistance(const float* a, const float* b, size_t n) {
  float lanes[8] = {};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (size_t j = 0; j < 8; ++j) {
      const float d = a[i + j] - b[i + j];
      lanes[j] += d * d;
    }
  }
  double sum = 0.0;
  for (const float lane : lanes) sum += lane;
  for (; i < n; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  return sum;
}

}  // namespace kwm::dsp
