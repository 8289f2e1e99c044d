#pragma once
// The summary line of loop points that play no loop: /LOOPSTART or /LOOPEND given to a
// sample whose loop type stays "No loop" (WAV, AIFF and FLAC then store no loop at all,
// SDS, KWM and SMP store the points, and a sampler plays none).
#include "app/options.hpp"
#include "core/sample_header.hpp"
#include "platform/console.hpp"

namespace kwm {

// Reports the line when loop points were given, /LOOPTYPE was not, and the written
// header has no loop.
void ReportLoopWithoutType(platform::Console& console, const Options& options,
                           const SampleHeader& written);

}  // namespace kwm
