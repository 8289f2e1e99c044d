#pragma once
// The period of a sound, for the loop search: a loop whose length is a whole number of
// periods wraps in step with the waveform.
#include <cstdint>
#include <span>

namespace kwm::dsp {

// The period in samples (with a fraction) of the sound x, between minLag and maxLag
// samples, or 0 when no period stands out (noise, silence, too few samples).
//
// The difference function d(τ) = Σ (x[i] − x[i+τ])² over a stretch in the middle of x,
// normalised by its running mean, gives the first clear dip (the shortest period, not a
// multiple of it); that estimate is then sharpened at twice, four times, … the lag, as far
// as x reaches, so that many periods add up to a length accurate to a fraction of a sample.
double EstimatePeriod(std::span<const float> x, int64_t minLag, int64_t maxLag);

}  // namespace kwm::dsp
