// The built kwmsend over a stand-in device tree (KWM_MIDI_DEVICE_ROOT): the list of -l,
// and the device /DEVICE, KWM_MIDI_DEVICE or the first that opens gives it, with a
// simulated sampler behind one of the stand-in devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/sample_files.hpp"
#include "tests/support/device_tree.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/simulated_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

const std::string kBanner =
    "┌─────────────────────────────────────────────────────────────────────────────┐\n"
    "│ KwmSend v1.2       Transmit sample by MIDI                                  │\n"
    "└─────────────────────────────────────────────────────────────────────────────┘\n";

// kwmsend with the tree for the host's devices and the variable as given ("" is unset).
RunResult SendOver(const DeviceTree& tree, const std::vector<std::string>& args,
                   const std::string& directory, const std::string& variable) {
  RunOptions options;
  options.directory = directory;
  options.env = {{"KWM_MIDI_DEVICE_ROOT", tree.Root()}, {"KWM_MIDI_DEVICE", variable}};
  options.timeoutSeconds = 30;
  return RunProgram("kwmsend", args, options);
}

// Two cards, the first with two ports, the second's port file missing; card 0 has no
// MIDI. The devices are links to `device1`, `device2` and `device3`.
void TwoCards(const DeviceTree& tree, const std::string& device1, const std::string& device2,
              const std::string& device3) {
  tree.AddLink("midiC1D0", device1);
  tree.AddLink("midiC1D1", device2);
  tree.AddLink("midiC2D0", device3);
  tree.AddFile("controlC0");
  tree.WriteInfo("cards",
                 " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                 "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
                 " 1 [MIDISPORT      ]: USB-Audio - MIDISPORT 2x2\n"
                 "                      M-Audio MIDISPORT 2x2 at usb-0000:00:14.0-2\n"
                 " 2 [UMONE          ]: USB-Audio - UM-ONE\n"
                 "                      Roland UM-ONE at usb-0000:00:14.0-3\n");
  tree.WriteInfo("card0/id", "PCH\n");
  tree.WriteInfo("card1/midi0", "MIDISPORT 2x2 Port A\n\nOutput 0\n  Tx bytes     : 0\n");
  tree.WriteInfo("card1/midi1", "MIDISPORT 2x2 Port B\n\nOutput 0\n  Tx bytes     : 0\n");
}

std::string ListOf(const DeviceTree& tree) {
  const std::string d = tree.Roots().devices;
  const std::string device = "Device" + std::string(d.size() + 9 - 6, ' ');  // as the paths
  return "No.  " + device + "  Card           Port\n"
         "  1  " + d + "/midiC1D0  MIDISPORT 2x2  MIDISPORT 2x2 Port A\n"
         "  2  " + d + "/midiC1D1  MIDISPORT 2x2  MIDISPORT 2x2 Port B\n"
         "  3  " + d + "/midiC2D0  UM-ONE         -\n";
}

// The list, and nothing opened or sent: the sampler behind every device hears nothing.
TEST(SenderDevices, ListShowsTheDevicesAndSendsNothing) {
  TempDir dir;
  WriteBytes(dir / "DRUM.KWM", KwmFile(KwmFields{}, Words(10)));
  PtySampler sampler;
  DeviceTree tree;
  TwoCards(tree, sampler.DevicePath(), sampler.DevicePath(), sampler.DevicePath());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-l"}, {"--LIST", "DRUM.KWM"}, {"DRUM.KWM", "-L"}}) {
    const RunResult r = SendOver(tree, args, dir.path(), sampler.DevicePath());
    EXPECT_EQ(r.out, ListOf(tree));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
  DeviceTree empty;
  const RunResult r = SendOver(empty, {"--list"}, dir.path(), sampler.DevicePath());
  EXPECT_EQ(r.out, "No MIDI device found in " + empty.Roots().devices + ".\n");
  EXPECT_EQ(r.exitCode, 0);
  ::usleep(50000);
  sampler.With([](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
}

// Each way of naming the second port sends the dump there, also against the variable.
// Without the option, the variable's device is used, and without either the first
// device that opens (the first two lead nowhere).
TEST(SenderDevices, DumpGoesToTheChosenDevice) {
  const struct {
    std::vector<std::string> options;
    std::string variable;  // "SAMPLER": the sampler's own terminal
    bool firstTwoLeadNowhere;
  } cases[] = {
      {{"/DEVICE", "2"}, "", false},
      {{"/device", "port b"}, "/nonexistent/midi", false},
      {{"/DEVICE", "MIDIC1D1"}, "", false},
      {{"/DEVICE", "TREE/midiC1D1"}, "/nonexistent/midi", false},
      {{}, "SAMPLER", false},
      {{}, "", true},
  };
  TempDir dir;
  WriteBytes(dir / "DRUM.KWM", KwmFile(KwmFields{}, Words(10)));
  for (const auto& c : cases) {
    PtySampler sampler;
    PtySampler bystander;  // behind the other devices
    DeviceTree tree;
    const std::string nowhere = tree.Root() + "/nowhere";
    TwoCards(tree, c.firstTwoLeadNowhere ? nowhere : bystander.DevicePath(),
             c.firstTwoLeadNowhere ? nowhere : sampler.DevicePath(),
             c.firstTwoLeadNowhere ? sampler.DevicePath() : bystander.DevicePath());
    std::vector<std::string> args = c.options;
    if (!args.empty() && args[1] == "TREE/midiC1D1") args[1] = tree.DevicePath("midiC1D1");
    args.push_back("DRUM.KWM");
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const std::string variable = c.variable == "SAMPLER" ? sampler.DevicePath() : c.variable;
    const RunResult r = SendOver(tree, args, dir.path(), variable);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
    sampler.With([](SimulatedSampler& s) { EXPECT_EQ(s.Samples().size(), 10u); });
    bystander.With([](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
  }
}

// One "Error:" line before the banner, status 2, nothing sent to the variable's device.
TEST(SenderDevices, UnknownOrAmbiguousDeviceSendsNothing) {
  const struct {
    std::string device;
    std::string message;
  } cases[] = {
      {"4", "Error: Unknown MIDI device (4). kwmsend -l lists the devices.\n"},
      {"0", "Error: Unknown MIDI device (0). kwmsend -l lists the devices.\n"},
      {"KeyStep", "Error: Unknown MIDI device (KeyStep). kwmsend -l lists the devices.\n"},
      {"midisport",
       "Error: Ambiguous MIDI device (midisport): 1 MIDISPORT 2x2 Port A (midiC1D0), 2 MIDISPORT "
       "2x2 Port B (midiC1D1). "
       "Choose one by its number.\n"},
  };
  TempDir dir;
  WriteBytes(dir / "DRUM.KWM", KwmFile(KwmFields{}, Words(10)));
  PtySampler sampler;
  DeviceTree tree;
  TwoCards(tree, sampler.DevicePath(), sampler.DevicePath(), sampler.DevicePath());
  DeviceTree empty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const RunResult r = SendOver(tree, {"/DEVICE", c.device, "DRUM.KWM"}, dir.path(),
                                 sampler.DevicePath());
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(r.exitCode, 2);
  }
  const RunResult r = SendOver(empty, {"/DEVICE", "1", "DRUM.KWM"}, dir.path(),
                               sampler.DevicePath());
  EXPECT_EQ(r.out, "Error: No MIDI device found in " + empty.Roots().devices + ".\n");
  EXPECT_EQ(r.exitCode, 2);
  ::usleep(50000);
  sampler.With([](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
}

// Without any device, and nothing named, the run ends as it always has.
TEST(SenderDevices, NoDeviceAtAllCannotResetMidi) {
  TempDir dir;
  WriteBytes(dir / "DRUM.KWM", KwmFile(KwmFields{}, Words(10)));
  DeviceTree empty;
  const RunResult r = SendOver(empty, {"DRUM.KWM"}, dir.path(), "");
  EXPECT_EQ(r.out, kBanner + "Error: Unable to reset MIDI.\n");
  EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
}  // namespace kwm::test
