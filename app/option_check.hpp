#pragma once
// Refusing edit options that a file kind cannot hold.
#include "app/options.hpp"
#include "core/sample_header.hpp"

namespace kwm {

// Ends the run with "Option don't match filetype. ..." when a given option cannot be
// stored in a file of this kind; returns otherwise.
void CheckOptionsForTag(const Options& options, const FormatTag& tag);

}  // namespace kwm
