#pragma once
// Measurements of a tone for the rate tests: its frequency from zero crossings, and the
// strongest component away from it in a windowed spectrum.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kwm::dsp::testing {

// The frequency of a tone from its rising zero crossings (linearly interpolated).
double CrossingFrequency(const std::vector<int32_t>& samples, int32_t rate);

struct SpectrumPeaks {
  double toneHz = 0.0;      // the centre of the strongest bin
  double spuriousDb = 0.0;  // the strongest bin outside the tone's main lobe, dB re it
};

// The DFT of the first power-of-two count of samples from start, with a Kaiser window
// (β = 20: side lobes far below -150 dB, so only real components show).
SpectrumPeaks MeasureSpectrum(const std::vector<int32_t>& samples, size_t start, size_t count,
                              int32_t rate);

}  // namespace kwm::dsp::testing
