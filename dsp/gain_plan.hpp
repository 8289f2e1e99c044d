#pragma once
// The factor a /GAIN or /NORMALIZE comes to, judged against the peak the first pass found:
// neither may clip, so a factor that would push a sample past the width's range (after
// rounding) is refused with a message naming the largest gain possible.
#include <string>

#include "dsp/peak_sink.hpp"

namespace kwm::dsp {

enum class GainMode : uint8_t {
  kNone,
  kFixed,      // /GAIN dB: a change by decibels
  kNormalize,  // /NORMALIZE [dB]: the largest sample to the level in dBFS (default 0)
};

struct GainSetting {
  GainMode mode = GainMode::kNone;
  double decibels = 0.0;
};

// Full scale (0 dBFS) is the largest positive value of the width, 2^(bits-1) - 1, so that
// a sample normalized to 0 dBFS fits whichever its sign.
double FullScale(uint8_t bits);

double DecibelsToFactor(double decibels);

// True when the setting can only be judged with the peak (a pass of PeakSink first): a
// normalization, or a gain above 0 dB.
bool NeedsPeakPass(const GainSetting& setting);

struct GainPlan {
  double factor = 1.0;
  std::string refusal;  // empty, or "Gain of 3.0 dB would clip. Largest possible: 1.2 dB."
  bool Refused() const { return !refusal.empty(); }
};

// The factor for the samples whose extremes are peak. Silence is left as it is.
GainPlan PlanGain(const GainSetting& setting, const PeakLevels& peak);

}  // namespace kwm::dsp
