#pragma once
// The one main of the MIDI programs (kwmsend, kwmrecv): the real host, the MIDI link (the
// MPU-401 emulated over the chosen MIDI device), break handling, the program name, then
// the run.
#include <functional>
#include <string_view>

#include "app/arguments.hpp"
#include "app/midi_devices.hpp"
#include "app/stop.hpp"
#include "app/stop_report.hpp"
#include "midi/link.hpp"
#include "platform/host.hpp"

namespace kwm {

// Reads a program's command line for its device options, or the stop of a help page or a
// wrong command line, which ends the program there, as the run's own reading would.
using MidiDeviceOptionsReader = Result<MidiDeviceOptions> (*)(const ArgumentList& arguments);

// Gives the exit status of a run's outcome, its stop reported on the host's console.
using OutcomeReport = std::function<int(const Outcome&)>;

// A program's run on the host and over the link: it reports its outcome through `report`
// (before it ends what the run still holds open, so that the closing comes after the
// report) and gives report's status.
using MidiRun = std::function<int(const ArgumentList&, const platform::Host& host, MidiLink&,
                                  const OutcomeReport& report)>;

// Lists the MIDI devices and ends ("-l"), or settles the device (/DEVICE, KWM_MIDI_DEVICE,
// else the first that opens) and runs run(arguments, host, link, report) over the link to
// it, giving the exit status; help stops show showHelp's page. The real host is made here
// and lasts the whole program.
// KWM_MIDI_DEVICE_ROOT, when set, is a folder that stands for "/" where the devices and
// ALSA's information about them are looked for (dev/snd, proc/asound): a stand-in tree.
// Until the MIDI interface is open a break ends the program at once; from then on the
// program records it, and the run stops and ends itself.
int MidiProgramMain(int argc, char** argv, std::string_view defaultName,
                    MidiDeviceOptionsReader readDeviceOptions, HelpPage showHelp,
                    const MidiRun& run);

}  // namespace kwm
