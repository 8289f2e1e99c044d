#pragma once
// The sender program: transmits one SDS, KWM or WAV file to a sampler as a MIDI Sample
// Dump, with handshake when the sampler answers.
#include "app/arguments.hpp"
#include "midi/link.hpp"
#include "sender/run_state.hpp"

namespace kwm {

// One whole run for the arguments after the program name, on the installed host and the
// link (which must outlive the exit steps). Ends through platform::ExitProgram (help, errors: 0; Esc abort and breaks: 1)
// or by returning after a complete dump. The caller sets programName first, installs
// breaks as ending the program at once, and keeps `run` (fresh) alive until the exit
// steps have run.
void RunSender(const ArgumentList& arguments, SenderRun& run, MidiLink& link);

}  // namespace kwm
