#pragma once
// The MIDI devices the toolkit can open: the ALSA raw MIDI devices (midiCcDd), numbered
// 1, 2, ... by card and then device, with the names ALSA gives their card and port.
// Where the devices and ALSA's information files lie is a setting, so that a stand-in tree
// can take their place.
#include <string>
#include <string_view>
#include <vector>

namespace kwm {

struct MidiDeviceRoots {
  std::string devices = "/dev/snd";       // the device files midiCcDd
  std::string cardInfo = "/proc/asound";  // "cards" and cardN/midiD
};

struct MidiDevice {
  int number = 0;  // 1, 2, ... in the order of the list
  unsigned card = 0;
  unsigned device = 0;
  std::string path;      // the device file, under the devices root
  std::string cardName;  // empty when ALSA gives none
  std::string portName;  // empty when ALSA gives none
};

// Every device file under the roots, by card and then device. A missing, unreadable or
// odd information file gives empty names; a missing device folder, an empty list.
std::vector<MidiDevice> ListMidiDevices(const MidiDeviceRoots& roots);

// The name of card `card` in the text of /proc/asound/cards, whose lines for a card read
// " 1 [UMONE          ]: USB-Audio - UM-ONE" (then the long name, indented); empty when
// the card is not there.
std::string CardNameIn(std::string_view cards, unsigned card);

// The port name in the text of /proc/asound/cardN/midiD: its first line, the device's
// name (then a blank line and the figures of its streams).
std::string PortNameIn(std::string_view midiInfo);

}  // namespace kwm
