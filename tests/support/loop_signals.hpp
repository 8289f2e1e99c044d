#pragma once
// Sounds made in code for the loop tools' tests: tones with and without noise, vibrato
// and decay, noise, in one or two channels, rounded to a width.
#include <cstdint>
#include <vector>

#include "dsp/sample_frames.hpp"

namespace kwm::test {

struct Voice {
  double frequency = 261.63;  // Hz; 0: no tone
  double level = 0.5;          // of full scale
  double vibratoHz = 0.0;      // the rate of the vibrato
  double vibratoDepth = 0.0;   // the frequency swings by this fraction either way
  double decayDbPerSecond = 0.0;
  double noiseDb = -200.0;  // white noise, RMS relative to full scale
};

struct Sound {
  int32_t rate = 44100;
  double seconds = 1.5;
  uint8_t bits = 16;
  std::vector<Voice> channels = std::vector<Voice>(1);  // one voice each
  uint64_t seed = 1;
};

// Interleaved values of the sound in steps of its width.
std::vector<int32_t> MakeSound(const Sound& sound);

inline dsp::Frames<int32_t> View(const std::vector<int32_t>& samples, int channels) {
  return {samples, channels};
}

}  // namespace kwm::test
