// The MIDI programs' device options: "-l" and /DEVICE on the command line, the list as
// they print it, and the messages of a device that fits none or several.
#include "app/midi_devices.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/midi_device_options.hpp"
#include "app/option_rules.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/stop_match.hpp"

namespace kwm::test {
namespace {

constexpr OptionRule kMidiOptions[] = {kPortOption, kDeviceOption};

struct DeviceLineCase {
  ArgumentList arguments;
  bool list;
  bool deviceGiven;
  std::string device;
  std::vector<std::string> names;
};

TEST(MidiDeviceOptions, ListFlagAndDeviceFromTheCommandLine) {
  const DeviceLineCase cases[] = {
      {{"-l"}, true, false, "", {}},
      {{"-L", "A.KWM"}, true, false, "", {"A.KWM"}},
      {{"--list"}, true, false, "", {}},
      {{"--LiSt", "/DEVICE", "2"}, true, true, "2", {}},
      // Other "-" words are passed over, as before.
      {{"-x", "--lists", "A.KWM"}, false, false, "", {"A.KWM"}},
      {{"/device", "Uno", "A.KWM"}, false, true, "Uno", {"A.KWM"}},
      {{"A.KWM", "/DEVICE", "'USB", "Uno'"}, false, true, "USB Uno", {"A.KWM"}},
      // A path is the device's, not a file to send.
      {{"/DEVICE", "/dev/snd/midiC1D0", "A.KWM"}, false, true, "/dev/snd/midiC1D0", {"A.KWM"}},
      {{"/DEVICE", "/dev/ttyUSB0", "/tmp/b.kwm"}, false, true, "/dev/ttyUSB0", {"/TMP/B.KWM"}},
  };
  for (const DeviceLineCase& c : cases) {
    const Result<ParsedArguments> parsed = ParseArguments(c.arguments, {kMidiOptions, false, 0});
    ASSERT_TRUE(parsed.ok()) << DescribeStop(parsed.stop());
    const MidiDeviceOptions options = MidiDeviceOptionsOf(*parsed);
    EXPECT_EQ(options.list, c.list);
    EXPECT_EQ(options.deviceGiven, c.deviceGiven);
    EXPECT_EQ(options.device.view(), c.device);
    std::vector<std::string> names;
    for (const Text& name : parsed->names) names.push_back(name.str());
    EXPECT_EQ(names, c.names);
  }
}

// A value that is missing, or is an option or a "-" word, is no device.
TEST(MidiDeviceOptions, DeviceWithoutValue) {
  const ArgumentList lines[] = {
      {"A.KWM", "/DEVICE"},
      {"/DEVICE", "/PORT", "$300", "A.KWM"},
      {"/DEVICE", "-l"},
  };
  for (const ArgumentList& arguments : lines) {
    EXPECT_TRUE(StoppedWith(ParseArguments(arguments, {kMidiOptions, false, 0}),
                            ErrorStop("Missing value in option /DEVICE.")));
  }
}

// Two cards, the first with two ports; the second's port and a card without names.
const std::vector<MidiDevice> kDevices = {
    {1, 1, 0, "/dev/snd/midiC1D0", "MIDISPORT 2x2", "MIDISPORT 2x2 Port A"},
    {2, 1, 1, "/dev/snd/midiC1D1", "MIDISPORT 2x2", "MIDISPORT 2x2 Port B"},
    {3, 2, 0, "/dev/snd/midiC2D0", "UM-ONE", ""},
    {4, 12, 0, "/dev/snd/midiC12D0", "", ""},
};

TEST(MidiDeviceListing, PrintedOneDeviceALine) {
  FakeHost host;
  WriteMidiDeviceList(host.console, kDevices, MidiDeviceRoots{});
  EXPECT_EQ(host.console.Text(),
            "No.  Device              Card           Port\n"
            "  1  /dev/snd/midiC1D0   MIDISPORT 2x2  MIDISPORT 2x2 Port A\n"
            "  2  /dev/snd/midiC1D1   MIDISPORT 2x2  MIDISPORT 2x2 Port B\n"
            "  3  /dev/snd/midiC2D0   UM-ONE         -\n"
            "  4  /dev/snd/midiC12D0  -              -\n");
}

TEST(MidiDeviceListing, PrintedWithoutDevices) {
  FakeHost host;
  WriteMidiDeviceList(host.console, {}, MidiDeviceRoots{"/stand/dev/snd", "/stand/proc/asound"});
  EXPECT_EQ(host.console.Text(), "No MIDI device found in /stand/dev/snd.\n");
}

struct SettleCase {
  std::optional<std::string> device;  // /DEVICE
  std::string environment;
  std::vector<MidiDevice> devices;
  std::string message;             // the error's text, or empty
  std::vector<std::string> paths;  // tried when there is no error
};

TEST(MidiDeviceSetting, ChosenPathsOrOneErrorLine) {
  const SettleCase cases[] = {
      {"3", "/dev/ttyS0", kDevices, "", {"/dev/snd/midiC2D0"}},
      {"port b", "", kDevices, "", {"/dev/snd/midiC1D1"}},
      {std::nullopt, "/dev/ttyS0", kDevices, "", {"/dev/ttyS0"}},
      {std::nullopt,
       "",
       kDevices,
       "",
       {"/dev/snd/midiC1D0", "/dev/snd/midiC1D1", "/dev/snd/midiC2D0", "/dev/snd/midiC12D0"}},
      {std::nullopt, "", {}, "", {}},
      {"5", "", kDevices, "Unknown MIDI device (5). kwmsend -l lists the devices.", {}},
      {"KeyStep", "/dev/ttyS0", kDevices,
       "Unknown MIDI device (KeyStep). kwmsend -l lists the devices.", {}},
      {"midiC1", "", kDevices,
       "Ambiguous MIDI device (midiC1): 1 MIDISPORT 2x2 Port A (midiC1D0), 2 MIDISPORT 2x2 "
       "Port B (midiC1D1), 4 midiC12D0. Choose one by its number.",
       {}},
      {"midi", "", kDevices,
       "Ambiguous MIDI device (midi): 1 MIDISPORT 2x2 Port A (midiC1D0), 2 MIDISPORT 2x2 "
       "Port B (midiC1D1), 3 UM-ONE (midiC2D0), 4 midiC12D0. Choose one by its number.",
       {}},
      {"1", "", {}, "No MIDI device found in /dev/snd.", {}},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(c.device.value_or("(none)"));
    MidiDeviceOptions options;
    options.deviceGiven = c.device.has_value();
    options.device.Assign(c.device.value_or(""));
    const Result<std::vector<std::string>> paths =
        SettleMidiDevice(options, c.environment, c.devices, MidiDeviceRoots{}, "kwmsend");
    if (!c.message.empty()) {
      EXPECT_TRUE(StoppedWith(paths, ErrorStop(c.message)));
      continue;
    }
    ASSERT_TRUE(paths.ok()) << DescribeStop(paths.stop());
    EXPECT_EQ(*paths, c.paths);
  }
}

}  // namespace
}  // namespace kwm::test
