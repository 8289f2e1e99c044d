// The kwmsend program: sends one sample file to a sampler over MIDI.
#include "app/midi_program_main.hpp"
#include "sender/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  // Static: the exit steps close its source file after the run has ended.
  static SenderRun run;
  return MidiProgramMain(argc, argv, "kwmsend",
                         [](const ArgumentList& arguments) { RunSender(arguments, run); });
}
