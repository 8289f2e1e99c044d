#pragma once
// The display command's listing of a sample file's header.
#include <string>
#include <string_view>

#include "app/options.hpp"
#include "app/stop.hpp"
#include "platform/file.hpp"
#include "core/sample_header.hpp"
#include "platform/console.hpp"

namespace kwm {

// Prints the lines the file kind carries; after them, /AUDIO stops the run with
// "Sorry, not implemented.".
Outcome ShowHeader(platform::Console& console, const SampleHeader& header, const SmpExtras& extras,
                   std::string_view sourceName, const FormatTag& tag, platform::File& file,
                   const Options& options);

// "C5" for 60: the note's name and its octave (n div 12).
std::string NoteName(int n);

}  // namespace kwm
