#pragma once
// The one main of the MIDI programs (kwmsend, kwmrecv): the real host with the MPU-401
// emulation, break handling, the program name, then the run.
#include <functional>
#include <string_view>

#include "app/arguments.hpp"

namespace kwm {

// Runs run(arguments) and gives the exit status. Until the MIDI interface is open a break
// ends the program at once; from then on the program records it and ends through its exit
// steps. The caller's run state is static, so that the exit steps still reach it after
// the run has ended.
int MidiProgramMain(int argc, char** argv, std::string_view defaultName,
                    const std::function<void(const ArgumentList&)>& run);

}  // namespace kwm
