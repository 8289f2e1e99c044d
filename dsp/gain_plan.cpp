#include "dsp/gain_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "dsp/sample_values.hpp"

namespace kwm::dsp {

namespace {

double FactorToDecibels(double factor) {
  return 20.0 * std::log10(factor);
}

// The largest factor that keeps every sample inside the width once rounded (halves go
// away from zero, so a value must stay below the last one plus a half).
double LargestFactor(const PeakLevels& peak) {
  double largest = std::numeric_limits<double>::infinity();
  if (peak.highest > 0) {
    largest = (static_cast<double>(HighestValue(peak.bits)) + 0.5) / peak.highest;
  }
  if (peak.lowest < 0) {
    largest = std::min(largest, (-static_cast<double>(LowestValue(peak.bits)) + 0.5) /
                                    -static_cast<double>(peak.lowest));
  }
  return largest;
}

std::string ClipRefusal(double factor, double largestFactor) {
  // Rounded down, so that the gain named is one that passes.
  const double largest = std::floor(FactorToDecibels(largestFactor) * 10.0) / 10.0;
  char text[96];
  std::snprintf(text, sizeof text, "Gain of %.1f dB would clip. Largest possible: %.1f dB.",
                FactorToDecibels(factor), largest);
  return text;
}

}  // namespace

double FullScale(uint8_t bits) {
  return static_cast<double>(HighestValue(bits));
}

double DecibelsToFactor(double decibels) {
  return std::pow(10.0, decibels / 20.0);
}

bool NeedsPeakPass(const GainSetting& setting) {
  return setting.mode == GainMode::kNormalize ||
         (setting.mode == GainMode::kFixed && setting.decibels > 0.0);
}

GainPlan PlanGain(const GainSetting& setting, const PeakLevels& peak) {
  GainPlan plan;
  const double magnitude =
      std::max(static_cast<double>(peak.highest), -static_cast<double>(peak.lowest));
  if (setting.mode == GainMode::kFixed) {
    plan.factor = DecibelsToFactor(setting.decibels);
  } else if (setting.mode == GainMode::kNormalize && magnitude > 0.0) {
    plan.factor = DecibelsToFactor(setting.decibels) * FullScale(peak.bits) / magnitude;
  }
  const double largest = LargestFactor(peak);
  if (plan.factor >= largest) plan.refusal = ClipRefusal(plan.factor, largest);
  return plan;
}

}  // namespace kwm::dsp
