#pragma once
// The crossfade of a forward loop: the last F samples up to and including the loop end are
// blended with the F samples just before the loop start, so that the loop end flows into
// the loop start as the samples before the start do. The loop end becomes the sample just
// before the start; every sample outside those F is left as it was.
//
// The shape, by the correlation r of the two stretches of F samples (the worst channel):
//  - r ≥ 0.5: linear (gains 1 − t and t): correlated material keeps its level without a
//    bump;
//  - r < 0.5: equal power (gains cos(πt/2) and sin(πt/2)): material that does not
//    correlate keeps its level without a dip.
// t = (i + 1) / F for the i-th sample of the fade, so the last one is the start's
// neighbour alone. At r = 0.5 either shape strays from the level by less than 2 dB.
#include <cstdint>
#include <span>
#include <string>

namespace kwm::dsp {

enum class FadeShape : uint8_t { kLinear, kEqualPower };

inline constexpr double kLinearFadeCorrelation = 0.5;

// Why a crossfade of `fade` samples cannot be done on the loop (start, end inclusive) of a
// sample of `count` frames; empty when it can: the loop must start at least `fade`
// samples in and be at least `fade` samples long, and `fade` at least 1.
std::string CrossfadeProblem(int64_t count, int64_t start, int64_t end, int64_t fade);

// The correlation of the F samples before the start with the last F of the loop, the
// lowest of the channels (1 for stretches without variation).
template <class T>
double FadeCorrelation(std::span<const T> interleaved, int channels, int64_t start, int64_t end,
                       int64_t fade);

inline FadeShape ShapeFor(double correlation) {
  return correlation >= kLinearFadeCorrelation ? FadeShape::kLinear : FadeShape::kEqualPower;
}

// Blends in place; values are rounded to integers for integer samples and held within
// [lowest, highest]. The loop and fade must pass CrossfadeProblem.
template <class T>
void Crossfade(std::span<T> interleaved, int channels, int64_t start, int64_t end, int64_t fade,
               FadeShape shape, double lowest, double highest);

}  // namespace kwm::dsp
