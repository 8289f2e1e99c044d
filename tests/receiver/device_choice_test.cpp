// The built kwmrecv over a stand-in device tree (KWM_MIDI_DEVICE_ROOT): -l, and a dump
// received from the device /DEVICE names rather than the one KWM_MIDI_DEVICE names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/device_tree.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/sending_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

// Runs the built kwmrecv in the given directory, with the tree's root and the given
// KWM_MIDI_DEVICE value in its environment and at most 30 seconds to finish.
RunResult ReceiveOver(const DeviceTree& tree, const std::vector<std::string>& args,
                      const std::string& directory, const std::string& variable) {
  RunOptions options;
  options.directory = directory;
  options.env = {{"KWM_MIDI_DEVICE_ROOT", tree.Root()}, {"KWM_MIDI_DEVICE", variable}};
  options.timeoutSeconds = 30;
  return RunProgram("kwmrecv", args, options);
}

// One card with two ports and no port names.
void OneCard(const DeviceTree& tree, const std::string& device1, const std::string& device2) {
  // The two links are listed as devices 1 and 2 in this order, which /DEVICE 2 below relies on to
  // reach the second one.
  tree.AddLink("midiC0D0", device1);
  tree.AddLink("midiC0D1", device2);
  // The card line supplies the name UM-2 for the Card column and for matching /DEVICE by name.
  tree.WriteInfo("cards", " 0 [UM2            ]: USB-Audio - UM-2\n                      Roland\n");
}

TEST(ReceiverDevices, ListShowsTheDevicesAndWritesNothing) {
  TempDir dir;
  DeviceTree tree;
  OneCard(tree, "/nonexistent/a", "/nonexistent/b");
  const std::string d = tree.Roots().devices;
  const RunResult r = ReceiveOver(tree, {"-l", "TAKE.WAV"}, dir.path(), "");
  // The heading pads "Device" by the path length plus three, which is the width of each listed
  // path (root plus "/midiC0D0"); Port shows "-" because the ports have no names.
  EXPECT_EQ(r.out, "No.  Device" + std::string(d.size() + 3, ' ') + "  Card  Port\n"
                   "  1  " + d + "/midiC0D0  UM-2  -\n"
                   "  2  " + d + "/midiC0D1  UM-2  -\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

TEST(ReceiverDevices, DumpComesFromTheChosenDevice) {
  TempDir dir;
  PtySendingSampler sampler(SendingSampler(PatternPlan(16, 200), SendScript::kHandshake));
  DeviceTree tree;
  OneCard(tree, "/nonexistent/a", sampler.DevicePath());
  // KWM_MIDI_DEVICE names another path, so a received dump shows that /DEVICE decided which device
  // was opened.
  const RunResult r =
      ReceiveOver(tree, {"/DEVICE", "2", "TAKE.WAV"}, dir.path(), "/nonexistent/midi");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Received       200 samples\n"), std::string::npos) << r.out;
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"TAKE.WAV"});
}

TEST(ReceiverDevices, AmbiguousDeviceEndsBeforeAnythingIsWritten) {
  TempDir dir;
  DeviceTree tree;
  OneCard(tree, "/nonexistent/a", "/nonexistent/b");
  // "um-2" matches the card name of both ports regardless of case, so the run ends with status 2
  // and offers both numbers.
  const RunResult r = ReceiveOver(tree, {"/DEVICE", "um-2", "TAKE.WAV"}, dir.path(), "");
  EXPECT_EQ(r.out, "Error: Ambiguous MIDI device (um-2): 1 UM-2 (midiC0D0), 2 UM-2 (midiC0D1). "
                   "Choose one by its number.\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

}  // namespace
}  // namespace kwm::test
