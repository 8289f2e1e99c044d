// The kwmsend program: sends one sample file to a sampler over MIDI.
#include "app/midi_program_main.hpp"
#include "sender/command_line.hpp"
#include "sender/help_page.hpp"
#include "sender/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  return MidiProgramMain(argc, argv, "kwmsend", SenderDeviceOptions, ShowSenderHelp,
                         [](const ArgumentList& arguments, const platform::Host& host,
                            MidiLink& link, const OutcomeReport& report) {
                           // Ends after the report: the closing of the transport follows it.
                           SenderRun run(host);
                           return report(RunSender(arguments, run, link));
                         });
}
