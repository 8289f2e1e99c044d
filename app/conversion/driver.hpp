#pragma once
// The converter program: convert, display or edit one sample file.
#include "app/arguments.hpp"

namespace kwm {

// One whole run for the arguments after the program name, on the installed host. Ends
// through platform::ExitProgram or by returning; exit code 0 in every case it handles.
// The caller sets programName first.
void RunConverter(const ArgumentList& arguments);

}  // namespace kwm
