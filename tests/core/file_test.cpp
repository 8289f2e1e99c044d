#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::platform {
namespace {

using test::TempDir;

TEST(File, ShortWriteOnAFullDeviceIsNeverSuccess) {
  File full = CreateFile("/dev/full");
  ASSERT_TRUE(full.IsOpen());
  std::vector<char> block(1000, 'x');
  // Buffered bytes fail when they are flushed: a later write, Flush or Close says so.
  size_t accepted = 0;
  for (int i = 0; i < 200; ++i) accepted += full.Write(block.data(), block.size());
  bool flushed = full.Flush();
  EXPECT_TRUE(accepted < 200000 || !flushed);
  EXPECT_TRUE(full.WriteFailed());
  EXPECT_FALSE(full.Close());
}

// A write error other than a full disk (here a pipe nobody reads) must never escape a
// destructor or a move assignment: the run ends through its driver, not in terminate.
TEST(File, FailedFlushAtTheEndNeverThrowsAndCloseReportsIt) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  auto brokenPipe = [] {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    File f(fds[1], "PIPE");
    f.Write("abc", 3);  // stays in the buffer
    return f;
  };
  { File dropped = brokenPipe(); }
  File target = brokenPipe();
  target = brokenPipe();
  EXPECT_FALSE(target.Close());
  EXPECT_TRUE(target.WriteFailed());
  sigaction(SIGPIPE, &previous, nullptr);
}

// A failed system call never ends the program from inside the file: the file keeps the
// system's reason, gives nothing more, and its driver reports it.
TEST(File, AFailedReadIsRecordedWithTheSystemsReason) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  File writeOnly(fds[1], "PIPE");
  char byte = 0;
  EXPECT_EQ(writeOnly.Read(&byte, 1), 0u);
  EXPECT_TRUE(writeOnly.Failed());
  EXPECT_EQ(writeOnly.Failure(), "Bad file descriptor");
  EXPECT_EQ(writeOnly.Write("x", 1), 0u);
  EXPECT_TRUE(writeOnly.AtEnd());
}

TEST(File, AFailedFlushIsRecordedAndTheFirstReasonKept) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  File f(fds[1], "PIPE");
  f.Write("abc", 3);
  EXPECT_FALSE(f.Flush());
  EXPECT_EQ(f.Failure(), "Broken pipe");
  char byte = 0;
  f.Read(&byte, 1);
  EXPECT_EQ(f.Failure(), "Broken pipe");
  EXPECT_FALSE(f.Close());
  sigaction(SIGPIPE, &previous, nullptr);
}

TEST(File, ReadsAfterWritesAndSeeksSeeTheNewBytes) {
  TempDir dir;
  File f = CreateFile(dir / "MIX.BIN");
  ASSERT_TRUE(f.IsOpen());
  f.Write("abcdef", 6);
  ASSERT_TRUE(f.Seek(2));
  char two[2];
  EXPECT_EQ(f.Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "cd");
  f.Write("XY", 2);  // overwrites e and f
  EXPECT_EQ(f.Size(), 6);
  ASSERT_TRUE(f.Seek(0));
  char all[8];
  EXPECT_EQ(f.Read(all, 8), 6u);
  EXPECT_EQ(std::string(all, 6), "abcdXY");
  EXPECT_TRUE(f.AtEnd());
}

TEST(Files, NamesAreFoundWithoutRegardToCase) {
  TempDir dir;
  test::WriteBytes(dir / "piano.wav", {1, 2, 3});
  EXPECT_TRUE(FileExists(dir / "PIANO.WAV"));
  File f = OpenForReading(dir / "PIANO.WAV");
  EXPECT_TRUE(f.IsOpen());
  // Creating under another case truncates the existing file, never makes a second one.
  File g = CreateFile(dir / "PIANO.WAV");
  g.Close();
  EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"piano.wav"});
  EXPECT_TRUE(test::ReadBytes(dir / "piano.wav").empty());
  // A new name is created as the program holds it.
  CreateFile(dir / "NEW.SDS").Close();
  EXPECT_TRUE(test::Exists(dir / "NEW.SDS"));
}

TEST(Files, CreateNewFileRefusesAnyExistingSpelling) {
  TempDir dir;
  test::WriteBytes(dir / "kwm$temp.000", {});
  EXPECT_FALSE(CreateNewFile(dir / "KWM$TEMP.000").IsOpen());
  EXPECT_TRUE(CreateNewFile(dir / "KWM$TEMP.001").IsOpen());
}

TEST(Files, DirectoriesAreNotFiles) {
  TempDir dir;
  EXPECT_FALSE(OpenForReading(dir.path()).IsOpen());
  EXPECT_FALSE(FileExists(dir.path()));
}

TEST(Files, FindsEveryExtensionOfAStem) {
  TempDir dir;
  test::WriteBytes(dir / "a.wav", {});
  test::WriteBytes(dir / "A.SDS", {});
  test::WriteBytes(dir / "ab.kwm", {});
  test::WriteBytes(dir / ".a.smp", {});
  ::mkdir((dir / "a.dir").c_str(), 0700);
  auto found = FindFilesWithAnyExtension(dir / "A");
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"A.SDS", "a.wav"}));
}

TEST(ProgramName, DropsDirectoryAndExtension) {
  EXPECT_EQ(ProgramNameFromPath("C:\\TOOLS\\KWM.EXE"), "KWM");
  EXPECT_EQ(ProgramNameFromPath("build/kwm"), "kwm");
  EXPECT_EQ(ProgramNameFromPath("/usr/bin/kwmsend"), "kwmsend");
}

}  // namespace
}  // namespace kwm::platform
