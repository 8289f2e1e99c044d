// The kwmrecv program: receives one sample from a sampler over MIDI into a file.
#include "app/midi_program_main.hpp"
#include "receiver/banner.hpp"
#include "receiver/command_line.hpp"
#include "receiver/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  return MidiProgramMain(argc, argv, "kwmrecv", ReceiverDeviceOptions, ShowReceiverHelp,
                         [](const ArgumentList& arguments, const platform::Host& host,
                            MidiLink& link, const OutcomeReport& report) {
                           // Ends after the report: the interface is reset once the
                           // outcome has been told.
                           ReceiverRun run(host);
                           return report(RunReceiver(arguments, run, link));
                         });
}
