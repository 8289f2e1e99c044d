// The kwmrecv program: receives one sample from a sampler over MIDI into a file.
#include "app/midi_program_main.hpp"
#include "receiver/banner.hpp"
#include "receiver/command_line.hpp"
#include "receiver/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  // Outlives MidiProgramMain, whose exit steps still erase its unfinished file.
  ReceiverRun run;
  return MidiProgramMain(argc, argv, "kwmrecv", ReceiverDeviceOptions, ShowReceiverHelp,
                         [&run](const ArgumentList& arguments, MidiLink& link) {
                           RunReceiver(arguments, run, link);
                         });
}
