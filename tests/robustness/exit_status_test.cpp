// What a shell script sees of each program (kwm, kwmsend, kwmrecv): exit status 0 after
// success, help, a header display and an edit; 2 after every error, with exactly one
// "Error: " line. (Status 1, a run the user ended, is shown by the driver, dump and
// receiver tests with a keyboard.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/robustness/run_kwm.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

int ErrorLines(const std::string& out) {
  int count = 0;
  for (size_t at = out.find("Error: "); at != std::string::npos; at = out.find("Error: ", at + 1)) {
    ++count;
  }
  return count;
}

TEST(ExitStatus, EveryProgramTellsSuccessFromError) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* outStart;  // the output begins so (empty: not checked)
  } cases[] = {
      {"kwm", {"a.wav", "b.sds"}, 0, ""},
      {"kwm", {"-D", "a.wav"}, 0, ""},
      {"kwm", {"c.kwm", "/NUMBER", "7"}, 0, ""},
      {"kwm", {"?"}, 0, ""},
      {"kwm", {"--help"}, 0, ""},
      {"kwm", {"-h"}, 0, ""},
      {"kwm", {"--version"}, 0, "kwm 1.03\n"},
      {"kwm", {"missing.wav", "b.kwm"}, 2, ""},
      {"kwm", {"a.wav", "c.kwm"}, 2, ""},  // exists, no "!"
      {"kwm", {"a.wav", "b.kwm", "/xyz"}, 2, ""},
      {"kwm", {"a.txt", "b.kwm"}, 2, ""},
      {"kwm", {"-X", "a.wav"}, 2, ""},
      {"kwmsend", {"?"}, 0, ""},
      {"kwmsend", {"--help"}, 0, ""},
      {"kwmsend", {"--version"}, 0, "kwmsend 1.2\n"},
      {"kwmsend", {"a.wav", "/CHANNEL", "17"}, 2, ""},
      {"kwmsend", {"a.wav"}, 2, ""},  // no MIDI device
      {"kwmrecv", {"?"}, 0, ""},
      {"kwmrecv", {"-h"}, 0, ""},
      {"kwmrecv", {"--version"}, 0, "kwmrecv 1.0\n"},
      {"kwmrecv", {"new.wav", "/NUMBER", "16384"}, 2, ""},
      {"kwmrecv", {"a.wav"}, 2, ""},    // exists, no "!"
      {"kwmrecv", {"new.wav"}, 2, ""},  // no MIDI device
  };
  for (const auto& c : cases) {
    std::string shown = c.program;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    TempDir dir;
    WriteBytes(dir / "a.wav", SampleFileBytes(dir, "a.wav", 50));
    WriteBytes(dir / "a.txt", {1, 2, 3});
    // c.kwm is made by kwm itself, so that the edit has a real file.
    RunOptions options;
    options.directory = dir.path();
    options.env = {{"KWM_MIDI_DEVICE", dir / "no-such-device"}};
    ASSERT_EQ(RunProgram("kwm", {"a.wav", "c.kwm!"}, options).exitCode, 0);
    const RunResult run = RunProgram(c.program, c.args, options);
    EXPECT_EQ(run.exitCode, c.status) << run.out;
    EXPECT_EQ(ErrorLines(run.out), c.status == 2 ? 1 : 0) << run.out;
    EXPECT_TRUE(run.out.starts_with(c.outStart)) << run.out;
  }
}

}  // namespace
}  // namespace kwm::test
