// The driver run on fakes: keys, screen attributes and the clock, in a temporary
// directory.
#include "converter/driver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "converter/help_screens.hpp"
#include "app/stop_report.hpp"
#include "core/errors.hpp"
#include "app/progress_bar.hpp"
#include "tests/converter/fixtures.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm::test {
namespace {

// Runs the converter with the fakes inside dir; gives the exit code.
class DriverRun {
 public:
  explicit DriverRun(const TempDir& dir) : dir_(dir) {}

  // As the program does: the stop the run gives back is reported.
  int Run(const ArgumentList& arguments) {
    const Outcome outcome = RunInDirectory(arguments);
    return outcome.ok() ? 0 : ReportStop(outcome.stop(), host.console, ShowHelp, "KWM");
  }

  // The run alone: no report.
  Outcome RunInDirectory(const ArgumentList& arguments) {
    char saved[4096];
    EXPECT_NE(::getcwd(saved, sizeof saved), nullptr);
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
    Outcome outcome = RunConverter(arguments.Named("KWM"), host.Services());
    EXPECT_EQ(::chdir(saved), 0);
    return outcome;
  }

  // The last line written.
  std::string LastLine() const {
    const auto& lines = host.console.lines;
    return lines.size() < 2 ? std::string() : lines[lines.size() - 2];
  }

  FakeHost host;

 private:
  const TempDir& dir_;
};

// Samples stored alike in both files go by the kernel's copy. The file it writes is the
// one the ordinary copy writes, byte for byte (a disk fault armed far beyond the file makes
// the run copy the ordinary way), both into the destination format and back.
TEST(Driver, TheKernelsCopyWritesTheSameFileAsTheOrdinaryCopy) {
  const int32_t samples = (1 << 23) + 4321;  // more than one step of the kernel's copy
  const struct {
    int bits;
    const char* destination;
  } cases[] = {{16, "B.KWM"}, {16, "B.SMP"}, {16, "B.WAV"}, {24, "B.KWM"},
               {32, "B.KWM"}, {8, "B.KWM"},  {16, "B.AIFF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits into " + c.destination);
    TempDir dir;
    Bytes data(static_cast<size_t>(samples) * static_cast<size_t>(c.bits / 8));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + i / 511);
    WriteBytes(dir / "A.WAV", WavFile(c.bits, 1, 44100, data));
    DriverRun driver(dir);
    const std::string back = std::string("C.WAV");
    std::vector<Bytes> files[2];
    for (const int64_t failAt : {int64_t{-1}, int64_t{1} << 40}) {
      driver.host.disk = platform::DiskFault{failAt, false};
      ASSERT_EQ(driver.Run({"A.WAV", std::string(c.destination) + "!"}), 0);
      ASSERT_EQ(driver.Run({c.destination, back + "!"}), 0);
      files[failAt < 0 ? 0 : 1] = {ReadBytes(dir / c.destination), ReadBytes(dir / back)};
    }
    EXPECT_TRUE(files[0] == files[1]);
    // The way back gives the samples that went out.
    const Bytes& returned = files[0][1];
    ASSERT_GE(returned.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), returned.end() - static_cast<long>(data.size())));
  }
}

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

// The run gives its stop back and reports nothing of it itself; by the time it returns it
// has cleaned up after itself, without any exit step: no half-written destination, an old
// one intact, no temporary file.
TEST(Driver, AStoppedRunGivesItsStopBackAndLeavesNothingBehind) {
  const Bytes old = {1, 2, 3};
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool oldDestination;
    std::vector<int> keys;
    int64_t failAt;
    Stop::Kind kind;
    std::string text;
    int status;
  } cases[] = {
      {"a key", {"a.wav", "b.kwm"}, false, {'x'}, -1, Stop::Kind::kNotice, "Aborted.", 1},
      {"a key over an old file", {"a.wav", "b.kwm!"}, true, {'x'}, -1, Stop::Kind::kNotice,
       "Aborted.", 1},
      {"a full disk", {"a.wav", "b.kwm"}, false, {}, 5000, Stop::Kind::kError,
       ErrorMessage(kCantWrite, "B.KWM"), 2},
      {"a full disk over an old file", {"a.wav", "b.kwm!"}, true, {}, 5000, Stop::Kind::kError,
       ErrorMessage(kCantWrite, "B.KWM"), 2},
      {"an edit cut by a full disk", {"-E", "a.wav", "/LOOPTYPE", "FWD"}, false, {}, 5000,
       Stop::Kind::kError, ErrorMessage(kCantWrite, "KWM$TEMP.000"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Bytes source = Wav16(Ramp(12000));
    WriteBytes(dir / "a.wav", source);
    if (c.oldDestination) WriteBytes(dir / "B.KWM", old);
    DriverRun driver(dir);
    driver.host.keyboard.keys.assign(c.keys.begin(), c.keys.end());
    driver.host.disk.failAt = c.failAt;
    const Outcome outcome = driver.RunInDirectory(ArgumentList(c.args));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.stop().kind, c.kind);
    EXPECT_EQ(outcome.stop().text, c.text);
    EXPECT_EQ(outcome.stop().status, c.status);
    const std::string out = driver.host.console.Text();
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Aborted."), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(dir / "a.wav"), source);
    if (c.oldDestination) {
      EXPECT_EQ(ReadBytes(dir / "B.KWM"), old);
      EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"B.KWM", "a.wav"}));
    } else {
      EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.wav"}));
    }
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
  const Bytes original = KwmFile("", "", 16, 12000, Pcm16(Ramp(12000)));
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

// A disk that fills up part-way through a conversion over an existing destination: at the
// first header byte, inside the data (after more than one buffer of the file), at the last
// byte (the trailer or the closing packet) or at the rename. Each is a failed write that
// keeps the old destination as it was and leaves no temporary file.
TEST(Driver, AConversionCutByAFullDiskKeepsTheOldDestination) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(40000)));
  const Bytes old = {1, 2, 3};
  for (const std::string extension : {"SDS", "KWM", "WAV", "SMP"}) {
    const std::string name = "OUT." + extension;
    DriverRun whole(dir);
    ASSERT_EQ(whole.Run({"a.wav", name}), 0);
    const auto size = static_cast<int64_t>(ReadBytes(dir / name).size());
    for (const WriteFailure& c : WriteFailures(size)) {
      SCOPED_TRACE(name + ", " + c.where);
      WriteBytes(dir / name, old);
      DriverRun driver(dir);
      driver.host.disk.failAt = c.failAt;
      driver.host.disk.renameFails = c.renameFails;
      EXPECT_EQ(driver.Run({"a.wav", name + "!"}), 2);
      EXPECT_EQ(driver.LastLine(), "Error: " + ErrorMessage(kCantWrite, name));
      EXPECT_EQ(ReadBytes(dir / name), old);
      EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{name, "a.wav"}));
    }
    std::filesystem::remove(dir / name);
  }
}

// A header edit in place that the disk cuts, in the header or in the trailer that holds an
// SMP file's loop, puts back what it overwrote.
TEST(Driver, AnEditInPlaceCutByAFullDiskLeavesTheFileAsItWas) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(41)));
  DriverRun convert(dir);
  ASSERT_EQ(convert.Run({"a.wav", "a.smp"}), 0);
  std::filesystem::remove(dir / "a.wav");
  WriteBytes(dir / "A.KWM", KwmFile("Piano", "a note", 16, 41, Pcm16(Ramp(41))));
  WriteBytes(dir / "A.SDS", SdsFile(16, 41, 2));
  const std::vector<std::string> number = {"/NUMBER", "5"};
  const std::vector<std::string> loop = {"/LOOPSTART", "3", "/LOOPEND", "$10"};
  const size_t smpTrailer = 116 + 2 * 41;
  const struct {
    std::string file;
    const std::vector<std::string>& edit;
    int64_t failAt;  // counted over the bytes the edit writes
  } cases[] = {
      {"A.KWM", number, 0},  {"A.KWM", number, 9},    // the first header byte, inside it
      {"A.SDS", number, 0},  {"A.SDS", number, 10},
      {"A.SMP", loop, 0},    {"A.SMP", loop, 60},
      {"A.SMP", loop, 116},  {"A.SMP", loop, 120},  // the loop in the trailer, inside it
  };
  const Bytes smp = ReadBytes(dir / "A.SMP");
  ASSERT_EQ(smp.size(), smpTrailer + 215);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " at " + std::to_string(c.failAt));
    const Bytes before = ReadBytes(dir / c.file);
    DriverRun driver(dir);
    driver.host.disk.failAt = c.failAt;
    std::vector<std::string> args = {"-E", c.file};
    args.insert(args.end(), c.edit.begin(), c.edit.end());
    EXPECT_EQ(driver.Run(ArgumentList(args)), 2);
    EXPECT_EQ(driver.LastLine(), "Error: " + ErrorMessage(kCantWrite, c.file));
    EXPECT_EQ(ReadBytes(dir / c.file), before);
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"A.KWM", "A.SDS", "A.SMP"}));
  }
  // Undisturbed, the same edit reaches the trailer.
  DriverRun driver(dir);
  ASSERT_EQ(driver.Run({"-E", "a.smp", "/LOOPSTART", "3", "/LOOPEND", "$10"}), 0);
  EXPECT_NE(ReadBytes(dir / "A.SMP"), smp);
}

}  // namespace
}  // namespace kwm::test
