#pragma once
// Triangular (TPDF) dither of ±1 step: the difference of two uniform randoms in [0, 1),
// from a seeded SplitMix64 generator owned by its user, so that a run repeats exactly.
#include <cstdint>

namespace kwm::dsp {

inline constexpr uint64_t kDefaultDitherSeed = 0x4B574D2044495448ull;

class TpdfDither {
 public:
  explicit TpdfDither(uint64_t seed) : state_(seed) {}

  // A value in (-1, 1) steps with a triangular density: mean 0, variance 1/6.
  double Next() { return Uniform() - Uniform(); }

 private:
  double Uniform() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }
  uint64_t NextBits() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint64_t state_;
};

}  // namespace kwm::dsp
