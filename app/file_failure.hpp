#pragma once
// A file whose system call failed (see platform::File::Failed) ends the run here, in the
// driver, with the run-time error report: "Runtime error: <reason> (<file>)", status 2.
#include "platform/file.hpp"

namespace kwm {

// Returns when the file has not failed.
void EndOnFileFailure(const platform::File& file);

}  // namespace kwm
