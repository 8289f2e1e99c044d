// The list of MIDI devices over stand-in trees, and the readers of ALSA's card and port
// information.
#include "midi/device_list.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/device_tree.hpp"

namespace kwm::test {
namespace {

// What a test expects of one listed device.
struct Listed {
  int number;
  std::string name;  // under dev/snd
  std::string card;
  std::string port;
};

void ExpectList(const DeviceTree& tree, const std::vector<Listed>& expected) {
  const std::vector<MidiDevice> devices = ListMidiDevices(tree.Roots());
  ASSERT_EQ(devices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(devices[i].number, expected[i].number);
    EXPECT_EQ(devices[i].path, tree.DevicePath(expected[i].name));
    EXPECT_EQ(devices[i].cardName, expected[i].card);
    EXPECT_EQ(devices[i].portName, expected[i].port);
  }
}

// /proc/asound/cards as the kernel prints it: a line per card, then its long name.
const std::string kCards =
    " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
    "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
    " 1 [MIDISPORT      ]: USB-Audio - MIDISPORT 2x2\n"
    "                      M-Audio MIDISPORT 2x2 at usb-0000:00:14.0-2, full speed\n"
    " 2 [UMONE          ]: USB-Audio - UM-ONE\n"
    "                      Roland UM-ONE at usb-0000:00:14.0-3, full speed\n"
    "10 [VirMIDI        ]: VirMIDI - Virtual MIDI\n"
    "                      Virtual MIDI Card 1\n";

// A port's file: its name, a blank line, then its streams.
std::string PortInfo(const std::string& name) {
  return name + "\n\nOutput 0\n  Tx bytes     : 0\nInput 0\n  Rx bytes     : 0\n";
}

// Two cards with MIDI, one with two ports; a card without any (its folder holds no
// midi file); card 2's port file missing; a card numbered 10, which sorts after 2. The
// device files are regular files and FIFOs, beside other ALSA devices and near-names.
TEST(MidiDeviceList, TwoCardsInOrderOfCardAndDevice) {
  DeviceTree tree;
  for (const char* other : {"controlC0", "pcmC0D0p", "timer", "seq", "midiC1D", "midiCxD0",
                            "midiC1D0x", "midiC-1D0", "umidiC1D0"})
    tree.AddFile(other);
  tree.AddFile("midiC10D0");
  tree.AddFifo("midiC2D0");
  tree.AddFile("midiC1D1");
  tree.AddFifo("midiC1D0");
  tree.WriteInfo("cards", kCards);
  tree.WriteInfo("card0/id", "PCH\n");
  tree.WriteInfo("card1/id", "MIDISPORT\n");
  tree.WriteInfo("card1/midi0", PortInfo("MIDISPORT 2x2 Port A"));
  tree.WriteInfo("card1/midi1", PortInfo("MIDISPORT 2x2 Port B"));
  tree.WriteInfo("card10/midi0", "VirMIDI 10-0\n\n");
  ExpectList(tree, {{1, "midiC1D0", "MIDISPORT 2x2", "MIDISPORT 2x2 Port A"},
                    {2, "midiC1D1", "MIDISPORT 2x2", "MIDISPORT 2x2 Port B"},
                    {3, "midiC2D0", "UM-ONE", ""},
                    {4, "midiC10D0", "Virtual MIDI", "VirMIDI 10-0"}});
}

// Devices are numbered by the numbers in their names, not by the names' spelling.
TEST(MidiDeviceList, DeviceTenComesAfterDeviceTwo) {
  DeviceTree tree;
  for (const char* name : {"midiC3D10", "midiC3D2", "midiC3D0"}) tree.AddFile(name);
  ExpectList(tree, {{1, "midiC3D0", "", ""}, {2, "midiC3D2", "", ""}, {3, "midiC3D10", "", ""}});
}

// Information that is missing or odd leaves names empty and the list whole: a cards file
// that is a FIFO (it must not hang the listing), a port file that is a folder, ALSA's
// text for no cards.
TEST(MidiDeviceList, OddInformationGivesEmptyNames) {
  {
    DeviceTree tree;
    tree.AddFile("midiC0D0");
    tree.AddFile("midiC0D1");
    ::mkfifo((tree.Roots().cardInfo + "/cards").c_str(), 0600);
    tree.WriteInfo("card0/midi0/x", "a folder where a file should be");
    tree.WriteInfo("card0/midi1", "");
    ExpectList(tree, {{1, "midiC0D0", "", ""}, {2, "midiC0D1", "", ""}});
  }
  {
    DeviceTree tree;
    tree.AddFile("midiC0D0");
    tree.WriteInfo("cards", "--- no soundcards ---\n");
    ExpectList(tree, {{1, "midiC0D0", "", ""}});
  }
}

TEST(MidiDeviceList, NoDeviceFolderOrNoDevicesGiveAnEmptyList) {
  DeviceTree tree;
  tree.AddFile("controlC0");
  EXPECT_TRUE(ListMidiDevices(tree.Roots()).empty());
  MidiDeviceRoots gone = tree.Roots();
  gone.devices += "/nonexistent";
  gone.cardInfo += "/nonexistent";
  EXPECT_TRUE(ListMidiDevices(gone).empty());
}

TEST(MidiDeviceList, CardNamesFromTheCardsText) {
  const struct {
    std::string text;
    unsigned card;
    std::string name;
  } cases[] = {
      {kCards, 0, "HDA Intel PCH"},
      {kCards, 1, "MIDISPORT 2x2"},
      {kCards, 10, "Virtual MIDI"},
      {kCards, 3, ""},
      {"100 [Big            ]: Drv - Card a hundred\n", 100, "Card a hundred"},
      // A name may hold " - " itself; a driver's name never does.
      {" 4 [X              ]: USB-Audio - Synth - Rack\n", 4, "Synth - Rack"},
      // Line ends of another system, blanks and control characters around the name.
      {" 5 [X              ]: Drv - Desk  \r\n", 5, "Desk"},
      {" 5 [X              ]: Drv - Tab\there\n", 5, "Tab here"},
      // The long name's line is never a card's, even when it reads like one.
      {" 6 [X              ]: Drv - Six\n                      7 [Y]: Drv - Seven\n", 7, ""},
      {"--- no soundcards ---\n", 0, ""},
      {"", 0, ""},
      // Broken lines give no name.
      {" 8 [X              ]: no dash\n", 8, ""},
      {" 8 [X              ]\n", 8, ""},
      {" 8 X - Y\n", 8, ""},
      {" 8", 8, ""},
      {"99999999999 [X]: D - Huge\n", 99999999, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CardNameIn(c.text, c.card), c.name);
  }
}

TEST(MidiDeviceList, PortNameIsTheFirstLine) {
  const std::string longName(100, 'x');
  const struct {
    std::string text;
    std::string name;
  } cases[] = {
      {PortInfo("UM-ONE"), "UM-ONE"},
      {"Only a name", "Only a name"},
      {"  Blanks around \r\n\nOutput 0\n", "Blanks around"},
      {"\nOutput 0\n", ""},
      {"", ""},
      {longName + "\n", std::string(80, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PortNameIn(c.text), c.name);
  }
}

}  // namespace
}  // namespace kwm::test
