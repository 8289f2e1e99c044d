// The driver run on fakes: keys, screen attributes and the clock, in a temporary
// directory.
#include "converter/driver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "cli/fatal_error.hpp"
#include "platform/process.hpp"
#include "samplelib/progress_bar.hpp"
#include "tests/converter/fixtures.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm::test {
namespace {

// Runs the converter with the fakes inside dir; gives the exit code.
class DriverRun {
 public:
  explicit DriverRun(const TempDir& dir) : dir_(dir) {}

  int Run(const ArgumentList& arguments) {
    char saved[4096];
    EXPECT_NE(::getcwd(saved, sizeof saved), nullptr);
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
    programName = "KWM";
    progressAttribute = platform::kAttrBarBlue;
    int code = platform::RunProgram([&] { RunConverter(arguments); });
    EXPECT_EQ(::chdir(saved), 0);
    return code;
  }

  FakeHost host;

 private:
  const TempDir& dir_;
};

TEST(Driver, AnyKeyAbortsAndErasesTheDestinationLeavingTheKey) {
  for (int samples : {12000, 41}) {  // after the first of three blocks; during the only one
    TempDir dir;
    WriteBytes(dir / "a.wav", Wav16(Ramp(samples)));
    DriverRun driver(dir);
    driver.host.keyboard.keys = {'x'};
    EXPECT_EQ(driver.Run({"a.wav", "b.kwm"}), 1);
    const auto& lines = driver.host.console.lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Aborted.");
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.wav"}));
    EXPECT_EQ(driver.host.keyboard.keys.size(), 1u);
  }
}

TEST(Driver, AnAbortedOverwriteKeepsTheOldDestination) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(12000)));
  const Bytes old = {1, 2, 3};
  WriteBytes(dir / "B.KWM", old);
  DriverRun driver(dir);
  driver.host.keyboard.keys = {'x'};
  EXPECT_EQ(driver.Run({"a.wav", "b.kwm!"}), 1);
  EXPECT_EQ(ReadBytes(dir / "B.KWM"), old);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"B.KWM", "a.wav"}));
}

TEST(Driver, AnAbortedEditKeepsTheSourceAndDropsTheTemporaryFile) {
  TempDir dir;
  const Bytes original = KwmFile("", "", 16, 12000, Words(Ramp(12000)));
  WriteBytes(dir / "a.kwm", original);
  DriverRun driver(dir);
  driver.host.keyboard.keys = {27};
  EXPECT_EQ(driver.Run({"-E", "a.kwm", "/NOTE", "x"}), 1);
  EXPECT_EQ(driver.host.console.lines[driver.host.console.lines.size() - 2], "Aborted.");
  EXPECT_EQ(ReadBytes(dir / "a.kwm"), original);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.kwm"}));
}

TEST(Driver, TheProgressBarColoursTheBannerTitleAndIsSweptBack) {
  for (bool monochrome : {false, true}) {
    TempDir dir;
    WriteBytes(dir / "a.wav", Wav16(Ramp(12000)));
    DriverRun driver(dir);
    driver.host.console.monochrome = monochrome;
    driver.host.console.attribute = platform::kAttrBright;
    ASSERT_EQ(driver.Run({"a.wav", "b.sds"}), 0);
    const uint8_t bar = monochrome ? platform::kAttrBarReverse : platform::kAttrBarBlue;
    const auto& paints = driver.host.console.paints;
    // Three blocks: 41 %, 83 % and 100 % of the 77 cells of row 2 from column 2.
    ASSERT_EQ(paints.size(), 3u + 77u);
    EXPECT_EQ(paints[0].row, 2);
    EXPECT_EQ(paints[0].column, 2);
    EXPECT_EQ(paints[0].attribute, bar);
    int cells = 0;
    for (size_t i = 0; i < 3; ++i) cells += paints[i].count;
    EXPECT_EQ(cells, 77);
    for (size_t i = 3; i < paints.size(); ++i) {
      EXPECT_EQ(paints[i].column, static_cast<int>(i - 3 + 2));
      EXPECT_EQ(paints[i].attribute, platform::kAttrNormal);
    }
    // Ordinary text in light grey from the start.
    EXPECT_EQ(driver.host.console.attribute, platform::kAttrNormal);
  }
}

TEST(Driver, SamplesWithoutANoteGetTheDateOfTheRun) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(3)));
  DriverRun driver(dir);
  driver.host.clock.today = {1994, 3, 5};
  ASSERT_EQ(driver.Run({"a.wav", "b.kwm"}), 0);
  const Bytes kwm = ReadBytes(dir / "B.KWM");
  const std::string note = "Converted by KWM: Mar 5 1994";
  ASSERT_GT(kwm.size(), 7 + note.size());
  EXPECT_EQ(std::string(kwm.begin() + 7, kwm.begin() + 7 + kwm[6]), note);
}

}  // namespace
}  // namespace kwm::test
