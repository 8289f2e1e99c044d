#pragma once
// The sender program: transmits one SDS, KWM or WAV file to a sampler as a MIDI Sample
// Dump, with handshake when the sampler answers.
#include "app/arguments.hpp"
#include "app/stop.hpp"
#include "midi/link.hpp"
#include "sender/run_state.hpp"

namespace kwm {

// One whole run for the arguments after the program name, on the link and the host the
// caller's fresh `run` was made for. Gives ok after a complete dump and close, else the
// stop to report (a help page: 0; Esc and breaks: 1; errors: 2). The caller reports it
// before `run` ends: the end of a run that stopped with the transport open closes it
// (the sampler gets its CANCEL), and what that closing says follows the report.
Outcome RunSender(const ArgumentList& arguments, SenderRun& run, MidiLink& link);

}  // namespace kwm
