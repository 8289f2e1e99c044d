#pragma once
// The receiver program: asks the sampler for a sample (or listens for one), receives it
// as a MIDI Sample Dump and writes it to a file in any format kwm writes.
#include "app/arguments.hpp"
#include "midi/link.hpp"
#include "receiver/run_state.hpp"

namespace kwm {

// One whole run for the arguments after the program name, on the installed host and the
// link (which must outlive the exit steps). Ends through platform::ExitProgram (help: 0; Esc and breaks: 1; errors: 2) or
// by returning after the file was written. The caller sets programName first, installs
// breaks as ending the program at once, and keeps `run` (fresh) alive until the exit
// steps have run.
void RunReceiver(const ArgumentList& arguments, ReceiverRun& run, MidiLink& link);

}  // namespace kwm
