/*
 * Finds the longest run of steady loudness from the loudest part on. Levels come from parts of a
 * hundredth of a second. Two neighbouring parts are steady when both are within 1 dB of each other
 * and no more than 30 dB under the peak. The run goes back as a frame range, or the middle half
 * (else the whole sample) when there is no run or it is too short.
 */
#include "dsp/sustained_part.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kwm::dsp {
namespace {

constexpr double kSteadyStepDb = 1.0;
constexpr double kSteadyFloorDb = 30.0;

// Mean square of the loudest channel in each part.
template <class T>
std::vector<double> PartLevels(const Frames<T>& frames, int64_t partLength) {
  const int64_t count = frames.Count();
  std::vector<double> levels;
  // Frames after the last whole part are left out of every level.
  levels.reserve(static_cast<size_t>(count / partLength));
  for (int64_t first = 0; first + partLength <= count; first += partLength) {
    double loudest = 0.0;
    for (int c = 0; c < frames.channels; ++c) {
      double sum = 0.0;
      for (int64_t i = first; i < first + partLength; ++i) sum += frames.At(i, c) * frames.At(i, c);
      // The loudest channel stands for the part, so one quiet channel does not make a part look
      // quiet.
      loudest = std::max(loudest, sum / static_cast<double>(partLength));
    }
    levels.push_back(loudest);
  }
  return levels;
}

FrameRange Fallback(int64_t count, int64_t minLength) {
  // For 1000 frames the middle is 250…749, which is 500 frames; a minLength above that gives the
  // whole sample.
  const FrameRange middle{count / 4, count - count / 4 - 1};
  if (middle.Size() >= minLength) return middle;
  return {0, count - 1};
}

}  // namespace

template <class T>
FrameRange SustainedPart(const Frames<T>& frames, int32_t rate, int64_t minLength) {
  const int64_t count = frames.Count();
  // At 44100 Hz a part is 441 frames; any rate below 100 still gives parts of one frame.
  const int64_t partLength = std::max<int64_t>(1, rate / 100);
  const std::vector<double> levels = PartLevels(frames, partLength);
  if (levels.size() < 2) return Fallback(count, minLength);

  const size_t peak = static_cast<size_t>(
      std::max_element(levels.begin(), levels.end()) - levels.begin());
  // Levels are mean squares, so decibels divide by 10: 30 dB below is a factor of 1000, and 1 dB
  // allows a ratio of about 1.26.
  const double floor = levels[peak] * std::pow(10.0, -kSteadyFloorDb / 10.0);
  const double step = std::pow(10.0, kSteadyStepDb / 10.0);
  auto steady = [&](size_t i) {
    const double a = levels[i];
    const double b = levels[i + 1];
    return a > 0.0 && b > 0.0 && a >= floor && b >= floor && a <= b * step && b <= a * step;
  };
  size_t bestFirst = 0;
  size_t bestParts = 0;
  // The search begins at the peak, so parts before it, such as the attack, are never chosen.
  for (size_t i = peak; i + 1 < levels.size();) {
    if (!steady(i)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < levels.size() && steady(j)) ++j;
    // Parts i … j, each steady with the next.
    if (j - i + 1 > bestParts) {
      bestParts = j - i + 1;
      bestFirst = i;
    }
    // The next search starts past the run, so runs never overlap; j stops at the first part that
    // is not steady with the one after it.
    i = j + 1;
  }
  const FrameRange run{static_cast<int64_t>(bestFirst) * partLength,
                       static_cast<int64_t>(bestFirst + bestParts) * partLength - 1};
  // With no run, bestParts is 0 and the range would be 0 to −1, so the fallback is taken instead.
  if (bestParts == 0 || run.Size() < minLength) return Fallback(count, minLength);
  return run;
}

// Only frames of int32_t and float are built here.
template FrameRange SustainedPart(const Frames<int32_t>&, int32_t, int64_t);
template FrameRange SustainedPart(const Frames<float>&, int32_t, int64_t);

}  // namespace kwm::dsp
