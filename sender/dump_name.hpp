#pragma once
// The name a sampler gets after each dump.
#include <string>
#include <string_view>

#include "core/sample_header.hpp"

namespace kwm {

// The source's own name (a KWM or SMP name field, a WAV or AIFF name chunk) up to a NUL
// and without the blanks that pad a fixed field at its end; when that leaves nothing (no
// name, or a blank field), the file name without directory and extension; for a file
// whose number comes from its name ("007 PIANO.WAV", as a backup names it) without that
// number either, so that a sample the sampler had left unnamed goes back unnamed. The
// name message makes it 7-bit and cuts it to 127 characters.
std::string DumpName(const SampleHeader& header, std::string_view sourceName,
                     bool numberedName = false);

}  // namespace kwm
