#pragma once
// The kinds of sample a command line names by tag: every format of the table, and MIDI,
// the interface, whose dumps hold what an SDS file holds and have no file of their own.
// Refusing edit options that a kind cannot hold.
#include <string_view>

#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/sample_header.hpp"

namespace kwm {

// True when the tag names a destination: a format the table writes, or MIDI (kwm takes
// that name and refuses it when it comes to write the destination, which has no file).
bool IsWritableTag(const FormatTag& tag);

// The error "Option don't match filetype. ..." (naming the program's help page) when a
// given option cannot be stored in a sample of this kind; ok otherwise.
Outcome CheckOptionsForTag(const Options& options, const FormatTag& tag, std::string_view program);

}  // namespace kwm
