#pragma once
// The loop options of kwm and kwmsend as parsed: /AUTOLOOP [ms], /CROSSFADE ms,
// /TRIM first last or /TRIM LOOP, and the display option /SEAM.
#include <cstdint>

namespace kwm {

enum class TrimMode : uint8_t { kNone, kRange, kAfterLoop };

inline constexpr double kDefaultAutoloopMs = 500.0;

struct LoopOptions {
  bool autoloop = false;
  double autoloopMs = kDefaultAutoloopMs;  // the shortest loop to find
  double crossfadeMs = 0.0;                // 0: no crossfade
  TrimMode trim = TrimMode::kNone;
  int64_t trimFirst = 0;  // kRange: the samples kept, inclusive
  int64_t trimLast = 0;
  bool showSeam = false;  // /SEAM: the display adds the loop's seam figure

  // True when an option changes the samples or the loop through the samples held in memory.
  bool EditsGiven() const { return autoloop || crossfadeMs > 0.0 || trim != TrimMode::kNone; }
};

}  // namespace kwm
