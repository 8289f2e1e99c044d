// The kwmrecv program: receives one sample from a sampler over MIDI into a file.
#include "app/midi_program_main.hpp"
#include "receiver/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  // Static: the exit steps still erase its unfinished file after the run has ended.
  static ReceiverRun run;
  return MidiProgramMain(argc, argv, "kwmrecv",
                         [](const ArgumentList& arguments) { RunReceiver(arguments, run); });
}
