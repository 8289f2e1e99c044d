// Which device a run uses: /DEVICE by number, name or path, over KWM_MIDI_DEVICE, over
// the first listed device; and what fits none or several.
#include "midi/device_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

const std::string kC1D0 = "/stand/dev/snd/midiC1D0";
const std::string kC1D1 = "/stand/dev/snd/midiC1D1";
const std::string kC1D10 = "/stand/dev/snd/midiC1D10";
const std::string kC2D0 = "/stand/dev/snd/midiC2D0";

// Two cards, the first with three ports, the second's port without a name.
const std::vector<MidiDevice> kDevices = {
    {1, 1, 0, kC1D0, "MIDISPORT 4x4", "MIDISPORT 4x4 Port A"},
    {2, 1, 1, kC1D1, "MIDISPORT 4x4", "MIDISPORT 4x4 Port B"},
    {3, 1, 10, kC1D10, "MIDISPORT 4x4", "MIDISPORT 4x4 Port C"},
    {4, 2, 0, kC2D0, "UM-ONE", ""},
};

struct ChoiceCase {
  std::optional<std::string> named;
  std::string environment;
  std::vector<std::string> paths;  // when chosen
};

TEST(MidiDeviceChoice, ChosenByNumberNamePathVariableOrFirstFound) {
  const ChoiceCase cases[] = {
      // By number; the option wins over the variable.
      {"2", "", {kC1D1}},
      {"4", "/dev/ttyS9", {kC2D0}},
      {"0003", "", {kC1D10}},
      // By a part of a card name, a port name or the path, in any case.
      {"um-one", "", {kC2D0}},
      {"port b", "/dev/ttyS9", {kC1D1}},
      {"MIDIC2", "", {kC2D0}},
      {"snd/midiC1D10", "", {kC1D10}},
      // A whole name or path fitting one device wins over parts fitting others.
      {kC1D1, "", {kC1D1}},
      {"midisport 4x4 port c", "", {kC1D10}},
      // A character device outside the list, named by its path.
      {"/dev/null", "", {"/dev/null"}},
      // Without the option: the variable's path, whether listed or not.
      {std::nullopt, "/dev/ttyS9", {"/dev/ttyS9"}},
      {std::nullopt, kC2D0, {kC2D0}},
      // Without either: every device in the list's order, the first that opens used.
      {std::nullopt, "", {kC1D0, kC1D1, kC1D10, kC2D0}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.named.value_or("(none)") + " / " + c.environment);
    const DeviceChoice choice = ChooseMidiDevice({c.named, c.environment}, kDevices);
    EXPECT_EQ(choice.end, DeviceChoiceEnd::kChosen);
    EXPECT_EQ(choice.paths, c.paths);
  }
}

TEST(MidiDeviceChoice, NamesThatFitNoDeviceOrSeveral) {
  TempDir dir;
  WriteBytes(dir / "PIANO.WAV", {0x52});  // a sample file is never taken for a device
  const struct {
    std::string named;
    DeviceChoiceEnd end;
    std::vector<int> candidates;
  } cases[] = {
      {"0", DeviceChoiceEnd::kUnknown, {}},
      {"5", DeviceChoiceEnd::kUnknown, {}},
      {"99999999999999999999", DeviceChoiceEnd::kUnknown, {}},
      {"keystep", DeviceChoiceEnd::kUnknown, {}},
      {"", DeviceChoiceEnd::kUnknown, {}},
      {dir / "PIANO.WAV", DeviceChoiceEnd::kUnknown, {}},
      {"/stand/dev/snd/nothing", DeviceChoiceEnd::kUnknown, {}},
      {"midisport", DeviceChoiceEnd::kAmbiguous, {1, 2, 3}},
      {"MIDISPORT 4x4", DeviceChoiceEnd::kAmbiguous, {1, 2, 3}},
      {"midiC1", DeviceChoiceEnd::kAmbiguous, {1, 2, 3}},
      {"midiC1D1", DeviceChoiceEnd::kAmbiguous, {2, 3}},
      {"/stand", DeviceChoiceEnd::kAmbiguous, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const DeviceChoice choice = ChooseMidiDevice({c.named, "/dev/ttyS9"}, kDevices);
    EXPECT_EQ(choice.end, c.end);
    EXPECT_TRUE(choice.paths.empty());
    std::vector<int> numbers;
    for (const MidiDevice& d : choice.candidates) numbers.push_back(d.number);
    EXPECT_EQ(numbers, c.candidates);
  }
}

// Without any device, naming one is an error of its own; naming none leaves nothing to
// try (the interface then finds no device, as without a list).
TEST(MidiDeviceChoice, NoDeviceAtAll) {
  for (const std::string named : {"1", "um-one", "/stand/dev/snd/midiC1D0"}) {
    SCOPED_TRACE(named);
    EXPECT_EQ(ChooseMidiDevice({named, ""}, {}).end, DeviceChoiceEnd::kNoDevice);
  }
  const DeviceChoice none = ChooseMidiDevice({std::nullopt, ""}, {});
  EXPECT_EQ(none.end, DeviceChoiceEnd::kChosen);
  EXPECT_TRUE(none.paths.empty());
  EXPECT_EQ(ChooseMidiDevice({"/dev/null", ""}, {}).paths, std::vector<std::string>{"/dev/null"});
}

}  // namespace
}  // namespace kwm::test
