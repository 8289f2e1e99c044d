#pragma once
// The receiver program: asks the sampler for a sample (or listens for one), receives it
// as a MIDI Sample Dump and writes it to a file in any format kwm writes.
#include "app/arguments.hpp"
#include "app/stop.hpp"
#include "midi/link.hpp"
#include "receiver/run_state.hpp"

namespace kwm {

// One whole run for the arguments after the program name, on the link and the host the
// caller's fresh `run` was made for. Gives ok once the file was written, else the stop
// to report (a help page: 0; Esc and breaks: 1; errors: 2). The caller reports it before
// `run` ends: the end of the run erases an unfinished file and resets the interface,
// which may wait up to a second on an interface that does not answer.
Outcome RunReceiver(const ArgumentList& arguments, ReceiverRun& run, MidiLink& link);

}  // namespace kwm
