#pragma once
// The destination header: the user's edits and the widths a destination kind demands.
#include "cli/options.hpp"
#include "samplelib/sample_header.hpp"

namespace kwm {

// Every option that was given replaces its field; the others keep the source's values.
void ApplyOptionEdits(const Options& options, SampleHeader& header);

// SDS holds at least 8 bits, SMP exactly 16.
void ApplyWidthRules(const FormatTag& tag, SampleHeader& header);

// Length of the KWM header that WriteKwmHeader makes for this header.
int64_t KwmHeaderSize(const SampleHeader& header);

}  // namespace kwm
