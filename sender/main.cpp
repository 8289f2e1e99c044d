// The kwmsend program: sends one sample file to a sampler over MIDI.
#include "app/midi_program_main.hpp"
#include "app/sending/command_line.hpp"
#include "app/sending/help_page.hpp"
#include "sender/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  // Outlives MidiProgramMain, whose exit steps close its source file after the run.
  SenderRun run;
  return MidiProgramMain(argc, argv, "kwmsend", SenderDeviceOptions, ShowSenderHelp,
                         [&run](const ArgumentList& arguments, MidiLink& link) {
                           RunSender(arguments, run, link);
                         });
}
