/*
 * Store functions for the loop option rules. Each copies the parsed OptionValue into options.loops
 * and returns an empty Outcome, so none of them stops the run.
 */
#include "app/loop_option_rules.hpp"

namespace kwm {

Outcome StoreAutoloop(Options& options, const OptionValue& value) {
  options.loops.autoloop = true;
  // A value of 0, which the optional milliseconds give when no number follows /AUTOLOOP, falls
  // back to the 500 ms default.
  options.loops.autoloopMs = value.decibels > 0.0 ? value.decibels : kDefaultAutoloopMs;
  return {};
}

Outcome StoreCrossfade(Options& options, const OptionValue& value) {
  options.loops.crossfadeMs = value.decibels;
  return {};
}

Outcome StoreTrim(Options& options, const OptionValue& value) {
  // A non-empty text means the word LOOP was given; otherwise number and second hold the inclusive
  // range.
  if (!value.text.empty()) {
    options.loops.trim = TrimMode::kAfterLoop;
    return {};
  }
  options.loops.trim = TrimMode::kRange;
  options.loops.trimFirst = value.number;
  options.loops.trimLast = value.second;
  return {};
}

Outcome StoreSeamDisplay(Options& options, const OptionValue&) {
  options.loops.showSeam = true;
  return {};
}

}  // namespace kwm
