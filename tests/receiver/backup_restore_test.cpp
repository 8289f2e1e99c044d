// A sampler's library through both built programs: kwmrecv backs up every slot of a
// sending sampler into a directory, kwmsend restores the directory into an empty sampler,
// and the slots, names and samples come back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/program_process.hpp"
#include "tests/support/sending_sampler.hpp"
#include "tests/support/simulated_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

// Twelve slots, three of them empty; names as a sampler might give them.
std::map<uint16_t, SamplerSlot> Library() {
  std::map<uint16_t, SamplerSlot> slots;
  const struct {
    uint16_t number;
    uint8_t bits;
    int samples;
    std::string name;
  } filled[] = {
      {0, 16, 600, "Grand Piano C3"},
      {1, 8, 250, std::string(127, 'x')},
      {3, 12, 333, ""},  // the sampler has no name for it
      {4, 16, 100, "A/B: \"Pads\"?"},
      {5, 16, 41, "  lead  2"},  // trailing blanks would be padding, dropped on the way
      {7, 8, 700, "Kick"},
      {8, 12, 90, "Snare ~ 2"},
      {10, 16, 400, "Strings"},
      {11, 16, 1, "1"},
  };
  for (const auto& f : filled) {
    DumpPlan plan = PatternPlan(f.bits, f.samples);
    plan.loopStart = 0;
    plan.loopEnd = static_cast<uint32_t>(f.samples - 1);
    slots[f.number] = {plan, f.name, false};
  }
  for (uint16_t empty : {2, 6, 9}) slots[empty] = {};
  return slots;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SamplerLibrary, ABackupRestoredGivesTheSameSlotsNamesAndSamples) {
  TempDir dir;
  SendingSampler source(PatternPlan(16, 1));
  source.slots = Library();
  PtySendingSampler from(source);
  const RunResult backup =
      RunWithDevice("kwmrecv", {"/NUMBER", "0-11", "BK"}, dir.path(), from.DevicePath(), 120);
  ASSERT_EQ(backup.exitCode, 0) << backup.out << backup.err;
  for (const char* line : {"\n     2  empty\n", "\n     6  empty\n", "\n     9  empty\n",
                           "\nSaved 9 of 12 samples\n"}) {
    EXPECT_NE(backup.out.find(line), std::string::npos) << line << backup.out;
  }
  const std::vector<std::string> files = Sorted(ListDir(dir / "BK"));
  ASSERT_EQ(files.size(), 9u);
  EXPECT_EQ(files[0], "000 Grand Piano C3.WAV");
  EXPECT_EQ(files[2], "003.WAV");
  EXPECT_EQ(files[3], "004 A_B_ _Pads__.WAV");

  std::vector<std::string> args = {"/DELAY", "0", "/NUMBER", "FROM-NAME"};
  for (const std::string& file : files) args.push_back("BK/" + file);
  PtySampler to;
  const RunResult restore = RunWithDevice("kwmsend", args, dir.path(), to.DevicePath(), 120);
  ASSERT_EQ(restore.exitCode, 0) << restore.out << restore.err;
  ASSERT_TRUE(to.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));

  const std::map<uint16_t, SamplerSlot> library = Library();
  to.With([&](SimulatedSampler& s) {
    size_t filled = 0;
    for (const auto& [number, slot] : library) {
      SCOPED_TRACE(number);
      if (!slot.plan) {
        EXPECT_EQ(s.slots.count(number), 0u);
        continue;
      }
      ++filled;
      ASSERT_EQ(s.slots.count(number), 1u);
      const SampleSlot& restored = s.slots.at(number);
      EXPECT_TRUE(restored.filled);
      EXPECT_EQ(restored.named, !slot.name.empty());
      EXPECT_EQ(restored.name, slot.name);
      EXPECT_EQ(restored.header.bits, slot.plan->bits);
      EXPECT_EQ(restored.header.loopStart, slot.plan->loopStart);
      EXPECT_EQ(restored.header.loopEnd, slot.plan->loopEnd);
      SendingSampler original(*slot.plan);
      EXPECT_EQ(restored.samples, original.Top16());
    }
    EXPECT_EQ(s.slots.size(), filled);
  });
}

}  // namespace
}  // namespace kwm::test
