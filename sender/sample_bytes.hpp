#pragma once
// The size of what a dump sends, for the summary.
#include <cstdint>

#include "app/stop.hpp"
#include "core/sample_header.hpp"
#include "sds/extended_header.hpp"

namespace kwm {

// Bytes of the dump messages of a sample: the 21-byte dump header (the extended one: 34)
// and 127 bytes for every data packet its words fill; the name after it is no part of the
// dump. The tag "MIDI" counts as "SDS"; other tags and widths of 0 or above 32 bits give
// -1. 29 to 32 bits have no packet layout and stop the run with "Illegal sample format
// (bits).". Counted in 64 bits, so that no length overflows.
Result<int64_t> SampleBytes(const SampleHeader& header, const FormatTag& tag,
                            DumpHeaderKind kind = DumpHeaderKind::kStandard);

}  // namespace kwm
