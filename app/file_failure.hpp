#pragma once
// A file whose system call failed (see platform::File::Failed) stops the run with the
// run-time error report: "Runtime error: <reason> (<file>)", status 2.
#include "app/stop.hpp"
#include "platform/file.hpp"

namespace kwm {

// Ok when the file has not failed, else the run-time error stop of its failure.
Outcome FileOutcome(const platform::File& file);

}  // namespace kwm
