#pragma once
// The seam of a loop whose points an edit set (/LOOPSTART, /LOOPEND without the loop
// options, which report their own): the summary judges the loop as it was written.
#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/codec.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "platform/console.hpp"

namespace kwm {

// "Loop seam    42.3 dB" for the forward loop of the finished mono file, and below 25 dB
// the line that suggests /CROSSFADE, as the loop options' summary says them. The file is
// read once more, keeping only the few samples the figure takes. Nothing for other
// options, a loop that is not forward, or a file of several channels; a failed read
// stops the run with its message.
Outcome ReportLoopPointSeam(platform::Console& console, const Options& options,
                            const Text& fileName, const FormatTag& tag, SampleBlock& block);

}  // namespace kwm
