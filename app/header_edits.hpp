#pragma once
// The destination header: the widths a destination kind demands.
#include "app/options.hpp"
#include "core/sample_header.hpp"

namespace kwm {

// The destination format's rules: SDS holds at least 8 bits, SMP exactly 16, KWM
// takes the version of its data layout.
void ApplyWidthRules(const FormatTag& tag, SampleHeader& header);

}  // namespace kwm
