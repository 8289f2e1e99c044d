#pragma once
// The display option /SEAM: after the header, the seam figure of the sample's loop (see
// dsp/loop_seam.hpp), every channel judged and the worst counting.
#include "app/stop.hpp"
#include "core/codec.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"

namespace kwm {

// "     Loop seam: 42.3 dB" ("perfect", or "no loop" for a sample without one). Reads the
// file's samples (positioned at its data) channel by channel; a failed read stops the run.
Outcome ShowSeam(platform::Console& console, platform::File& file, const SampleHeader& header,
                 uint16_t stepSamples, const Text& name, SampleBlock& block);

}  // namespace kwm
