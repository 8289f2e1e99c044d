#pragma once
// The converter program: convert, display or edit one sample file.
#include <string_view>

#include "app/arguments.hpp"
#include "app/stop.hpp"
#include "platform/host.hpp"

namespace kwm {

// One whole run for the arguments after the program name, on the given host. Gives
// the stop that ended it early, for the program's driver to report (ReportStop); a run
// that gives a stop leaves no unfinished destination or temporary file behind.
Outcome RunConverter(const ArgumentList& arguments, const platform::Host& host);

}  // namespace kwm
