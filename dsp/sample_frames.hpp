#pragma once
// A read-only view of interleaved sample frames (one value per channel per frame), of
// integers or floats: the loop tools take the samples the way the command line and the
// page hold them.
#include <cstdint>
#include <span>

namespace kwm::dsp {

template <class T>
struct Frames {
  std::span<const T> samples;  // frame 0 channel 0, frame 0 channel 1, ...
  int channels = 1;

  int64_t Count() const {
    return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
  }
  double At(int64_t frame, int channel) const {
    return static_cast<double>(samples[static_cast<size_t>(frame * channels + channel)]);
  }
};

}  // namespace kwm::dsp
