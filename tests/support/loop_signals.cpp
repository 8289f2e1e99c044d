/*
 * Renders test sounds one channel at a time into an interleaved buffer. Each channel is a sine
 * tone with decay, vibrato and Gaussian noise, scaled to the sample width. All channels draw noise
 * from one generator seeded by the sound, so a given seed repeats its values.
 */
#include "tests/support/loop_signals.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace kwm::test {

std::vector<int32_t> MakeSound(const Sound& sound) {
  const auto count = static_cast<int64_t>(std::llround(sound.seconds * sound.rate));
  const auto channels = static_cast<int64_t>(sound.channels.size());
  // full is the largest positive value of the width: 16 bits gives 32767, and the clamp below also
  // admits -full - 1, that is -32768.
  const double full = std::ldexp(1.0, sound.bits - 1) - 1.0;
  std::vector<int32_t> samples(static_cast<size_t>(count * channels));
  std::mt19937_64 random(sound.seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  for (int64_t c = 0; c < channels; ++c) {
    const Voice& v = sound.channels[static_cast<size_t>(c)];
    double phase = 0.0;
    for (int64_t n = 0; n < count; ++n) {
      const double t = static_cast<double>(n) / sound.rate;
      // The decay in dB per second becomes a linear gain: 6 dB/s at t = 1 s gives about 0.5.
      const double gain = std::pow(10.0, -v.decayDbPerSecond * t / 20.0);
      double x = v.level * gain * std::sin(phase);
      x += std::pow(10.0, v.noiseDb / 20.0) * gauss(random);
      const double swing = 1.0 + v.vibratoDepth * std::sin(2.0 * std::numbers::pi * v.vibratoHz * t);
      // Phase accumulates step by step instead of being taken from t, so the vibrato bends the
      // frequency without jumps in the waveform.
      phase += 2.0 * std::numbers::pi * v.frequency * swing / sound.rate;
      const double value = std::clamp(std::round(x * full), -full - 1.0, full);
      samples[static_cast<size_t>(n * channels + c)] = static_cast<int32_t>(value);
    }
  }
  return samples;
}

}  // namespace kwm::test
