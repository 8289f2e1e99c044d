// Faults around the converter's files, run through the built kwm: a destination that
// takes no bytes, sources cut short anywhere in their header, sources that are gone and
// directories where files belong. Each ends with one clear error line and exit code 0,
// never with a signal, a hang, a reported success or a lost source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "tests/robustness/run_kwm.hpp"

namespace kwm::test {
namespace {

Bytes Prefix(const Bytes& bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// A destination on /dev/full takes every write and then reports the disk full, whether
// the data fit into the file buffer (10 samples) or not (100000 samples, 200 KB).
TEST(Faults, DestinationOnDevFullGivesCode21AndNoSummary) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  TempDir dir;
  for (int32_t length : {10, 100000}) {
    WriteBytes(dir / "SOURCE.WAV", SampleFileBytes(dir, "S.WAV", length));
    WriteBytes(dir / "SOURCE.SDS", SampleFileBytes(dir, "S.SDS", length > 1000 ? 1000 : length));
    for (const char* source : {"source.wav", "source.sds"}) {
      for (const std::string extension : {"SDS", "WAV", "KWM", "SMP"}) {
        const std::string destination = "OUT." + extension;
        ::unlink((dir / destination).c_str());
        ASSERT_EQ(::symlink("/dev/full", (dir / destination).c_str()), 0);
        RunResult run = RunKwm(dir, {source, destination + "!"});
        EXPECT_TRUE(EndsWithOneError(run, ErrorMessage(kCantWrite, destination)))
            << source << " to " << destination << ", " << length << " samples";
      }
    }
  }
}

struct CutCase {
  std::string extension;
  int32_t samples;
  size_t header;  // every cut below this offset is tried,
  size_t to;      // and every sixth one from there to this one
  // The code a file cut at this offset gives.
  ErrorCode (*expected)(size_t cut);
};

ErrorCode Truncated(size_t) {
  return kCantRead;
}

// A WAV file that ends right after "WAVE" has no format chunk at all. The sample's name
// "Piano" is a LIST chunk of 26 bytes from offset 36, between fmt and data.
ErrorCode WavCut(size_t cut) {
  // Cut between chunks: before the fmt chunk, or after it where the data chunk would be;
  // a lone "LIST" at the end is an empty last chunk, which the reader does not need.
  return cut == 12 ? kMissingFmt : cut == 36 || cut == 40 || cut == 62 ? kMissingData : kCantRead;
}

// Every offset of the header (and of the SMP trailer, which the header reader reads as
// well) gives the code of its format; the display and a conversion read it alike.
TEST(Faults, SourceCutAtEveryOffsetOfItsHeaderGivesItsCode) {
  const CutCase cases[] = {
      {"SDS", 50, 21, 21, Truncated},
      {"WAV", 50, 70, 70, WavCut},
      // 4 magic, name "Piano" and its end mark, version, note length, "Soft", 23 fixed.
      {"KWM", 50, 39, 39, Truncated},
      {"SMP", 3, 116, 116 + 6 + 215, Truncated},
  };
  TempDir dir;
  for (const CutCase& c : cases) {
    const std::string name = "CUT." + c.extension;
    const Bytes whole = SampleFileBytes(dir, name, c.samples);
    ASSERT_GE(whole.size(), c.to);
    for (size_t cut = 0; cut < c.to; cut += cut < c.header ? 1 : 6) {
      WriteBytes(dir / name, Prefix(whole, cut));
      const std::string message = ErrorMessage(c.expected(cut), name);
      EXPECT_TRUE(EndsWithOneError(RunKwm(dir, {"-D", name}), message)) << "cut at " << cut;
      if (cut % 7 == 0) {
        const std::string destination = c.extension == "WAV" ? "OUT.KWM!" : "OUT.WAV!";
        EXPECT_TRUE(EndsWithOneError(RunKwm(dir, {name, destination}), message))
            << "cut at " << cut;
      }
    }
    WriteBytes(dir / name, whole);
    RunResult whole_run = RunKwm(dir, {name, "OUT.WAV!"});
    EXPECT_EQ(whole_run.out.find("Error"), std::string::npos) << whole_run.out;
  }
}

// Past the dump header an SDS source cut inside a packet names the packet's position
// and the check that met the end.
TEST(Faults, SdsSourceCutInsideAPacketGivesPositionAndCode) {
  TempDir dir;
  const Bytes whole = SampleFileBytes(dir, "CUT.SDS", 100);  // 40 samples per packet
  const struct {
    size_t cut;
    ErrorCode code;
  } cases[] = {
      {21 + 127 + 1, kNotSysexFile},    // second packet: only its 0xF0
      {21 + 127 + 3, kNotSdsFile},      // before its sub-ID
      {21 + 127 + 60, kSdsMessageCut},  // inside its data
      {21 + 127 + 126, kMissingEox},    // before its end mark
  };
  for (const auto& c : cases) {
    WriteBytes(dir / "CUT.SDS", Prefix(whole, c.cut));
    RunResult run = RunKwm(dir, {"cut.sds", "out.wav!"});
    EXPECT_TRUE(EndsWithOneError(run, ErrorMessage(c.code, "CUT.SDS"))) << c.cut;
    EXPECT_NE(run.out.find("Position: 148\n"), std::string::npos) << c.cut << "\n" << run.out;
  }
}

TEST(Faults, SourceThatIsGoneGivesOneErrorLine) {
  TempDir dir;
  ASSERT_EQ(::symlink("nowhere.wav", (dir / "LINKED.WAV").c_str()), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"gone.wav", "out.sds"}, "Unable to open file GONE.WAV."},
      {{"gone", "out.sds"}, "Unable to find file (GONE)."},
      {{"-D", "gone.kwm"}, "Unable to open file GONE.KWM."},
      {{"gone.kwm", "/NUMBER", "5"}, "Unable to open file GONE.KWM."},
      // A name that is listed but leads nowhere: the file went away after the link.
      {{"linked.wav", "out.sds"}, "Unable to open file LINKED.WAV."},
      {{"linked", "out.sds"}, "Unable to open file LINKED.WAV."},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(EndsWithOneError(RunKwm(dir, c.arguments), c.message)) << c.arguments[0];
  }
  EXPECT_FALSE(Exists(dir / "OUT.SDS"));
}

TEST(Faults, DirectoryGivenAsAFileGivesOneErrorLine) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "FOLDER.WAV").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir / "FOLDER.KWM").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir / "TARGET.SDS").c_str(), 0777), 0);
  WriteBytes(dir / "SOURCE.WAV", SampleFileBytes(dir, "S.WAV", 100));
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"folder.wav", "out.sds"}, "Unable to open file FOLDER.WAV."},
      {{"-D", "folder.wav"}, "Unable to open file FOLDER.WAV."},
      {{"folder.kwm", "/NAME", "x"}, "Unable to open file FOLDER.KWM."},
      {{"folder.kwm", "/NUMBER", "5"}, "Unable to open file FOLDER.KWM."},
      {{"folder", "out.sds"}, "Unable to find file (FOLDER)."},  // directories are not listed
      {{"source.wav", "target.sds"}, "Unable to create file TARGET.SDS."},
      {{"source.wav", "target.sds!"}, "Unable to create file TARGET.SDS."},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(EndsWithOneError(RunKwm(dir, c.arguments), c.message)) << c.arguments[1];
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir / "TARGET.SDS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// An edit that fails (a header cut short, or sample data cut short while the copy runs
// into the temporary file) leaves the source exactly as it was.
TEST(Faults, FailedEditsKeepTheSource) {
  TempDir dir;
  const Bytes whole = SampleFileBytes(dir, "EDIT.KWM", 6000);
  const struct {
    size_t keep;
    std::vector<std::string> edit;
  } cases[] = {
      {20, {"edit.kwm", "/NUMBER", "5"}},     // in place, header cut
      {20, {"edit.kwm", "/NAME", "Longer"}},  // through a temporary file, header cut
      {whole.size() - 1001, {"edit.kwm", "/NAME", "Longer"}},  // data cut
      {whole.size() - 1001, {"edit.kwm", "/FORMAT", "8"}},
  };
  for (const auto& c : cases) {
    const Bytes source = Prefix(whole, c.keep);
    WriteBytes(dir / "EDIT.KWM", source);
    RunResult run = RunKwm(dir, c.edit);
    EXPECT_TRUE(EndsWithOneError(run, ErrorMessage(kCantRead, "EDIT.KWM"))) << c.edit[1];
    EXPECT_EQ(ReadBytes(dir / "EDIT.KWM"), source) << c.edit[1] << " " << c.keep;
  }
}

}  // namespace
}  // namespace kwm::test
