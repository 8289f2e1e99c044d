/*
 * Measures a test tone two ways. CrossingFrequency times the rising zero crossings, each placed by
 * linear interpolation between the samples around it. MeasureSpectrum applies a Kaiser window to a
 * span, runs an in-place radix-2 FFT, and takes the strongest bin below count/2 as the tone. It
 * then reports the largest bin more than 12 bins away from the tone, in dB relative to it.
 */
#include "spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace kwm::dsp::testing {

namespace {

using Complex = std::complex<double>;

// In-place radix-2 FFT; the size is a power of two.
void Transform(std::vector<Complex>& data) {
  const size_t n = data.size();
  // Bit-reversal reordering: j holds the reversed index of i and is advanced by a carry from the
  // top bit down. With n = 8, i = 1 pairs with j = 4 and i = 3 with j = 6.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  // Each pass merges pairs of transforms of half the length, using the twiddle e^(−2πik/length).
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    for (size_t i = 0; i < n; i += length) {
      for (size_t k = 0; k < length / 2; ++k) {
        const Complex twiddle = std::polar(1.0, angle * static_cast<double>(k));
        const Complex odd = data[i + k + length / 2] * twiddle;
        data[i + k + length / 2] = data[i + k] - odd;
        data[i + k] += odd;
      }
    }
  }
}

double Kaiser(size_t i, size_t count, double beta) {
  // ratio runs from −1 at the first sample to +1 at the last, and the division makes the window's
  // centre 1.
  const double ratio = 2.0 * static_cast<double>(i) / static_cast<double>(count - 1) - 1.0;
  return std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - ratio * ratio)) /
         std::cyl_bessel_i(0.0, beta);
}

}  // namespace

double CrossingFrequency(const std::vector<int32_t>& samples, int32_t rate) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Between −100 and 300 the fraction is 100/400 = 0.25, placing the crossing a quarter of a
      // step past i − 1.
      const double fraction =
          -static_cast<double>(samples[i - 1]) / static_cast<double>(samples[i] - samples[i - 1]);
      last = static_cast<double>(i - 1) + fraction;
      if (crossings++ == 0) first = last;
    }
  }
  // crossings − 1 whole periods separate the first and last crossing. With fewer than two
  // crossings there is no period, and 0 is returned.
  return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

SpectrumPeaks MeasureSpectrum(const std::vector<int32_t>& samples, size_t start, size_t count,
                              int32_t rate) {
  constexpr double kBeta = 20.0;
  constexpr size_t kMainLobeBins = 12;  // the main lobe of β = 20 is about ±6.5 bins
  std::vector<Complex> data(count);
  for (size_t i = 0; i < count; ++i) data[i] = samples[start + i] * Kaiser(i, count, kBeta);
  Transform(data);
  // The search starts at bin 1, so DC is never taken as the tone.
  size_t tone = 1;
  for (size_t k = 1; k < count / 2; ++k) {
    if (std::abs(data[k]) > std::abs(data[tone])) tone = k;
  }
  double spurious = 0.0;
  // This scan includes DC and the Nyquist bin.
  for (size_t k = 0; k <= count / 2; ++k) {
    const size_t distance = k > tone ? k - tone : tone - k;
    if (distance > kMainLobeBins) spurious = std::max(spurious, std::abs(data[k]));
  }
  SpectrumPeaks peaks;
  // For example, 1000 Hz at 44100 Hz with count 32768 lands in bin 743 (1000 × 32768 / 44100 ≈
  // 743.04).
  peaks.toneHz = static_cast<double>(tone) * rate / static_cast<double>(count);
  // The 1e-300 floor keeps log10 finite when every bin outside the lobe is exactly zero.
  peaks.spuriousDb = 20.0 * std::log10(std::max(spurious, 1e-300) / std::abs(data[tone]));
  return peaks;
}

}  // namespace kwm::dsp::testing
