#pragma once
// The samples of the opened file for the page's waveform, loop seam and playback: read
// once through the converter's source steps and the copy pipeline into floats, then
// summed up per pixel column on demand.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/stop.hpp"
#include "core/codec.hpp"

namespace kwm::web {

class SampleView {
 public:
  static constexpr int kMaxColumns = 8192;

  // Reads the samples of the file (mono: the channel from 1, 0 the mix, -1 the first)
  // into floats from -1 to just below 1; the stop when the file cannot be read.
  Outcome Load(const char* name, int mono);
  // The header of the loaded samples as JSON (channel from 1; channels of the source).
  const std::string& HeaderJson() const { return headerJson_; }
  std::span<const float> Samples() const { return samples_; }
  // Minimum and maximum of each of `columns` equal parts of the samples from `first`, in
  // one pass: pairs. A column without samples holds 0, 0.
  const float* Overview(int first, int count, int columns);
  // The seam figure of a forward loop from start to end (inclusive) of the loaded samples,
  // as kwm prints it ("42.3 dB", "perfect"); "no loop" when the points lie outside them
  // or the end is before the start.
  const std::string& SeamText(int64_t start, int64_t end);

 private:
  std::vector<float> samples_;
  std::string headerJson_;
  int32_t rate_ = 0;
  std::string seamText_;
  float columns_[2 * kMaxColumns] = {};
  SampleBlock block_;
};

}  // namespace kwm::web
