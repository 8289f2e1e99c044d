#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "tests/support/fake_host.hpp"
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

// Blocks of samples pass the buffer by; small reads and writes around them (headers,
// chunk fields) go through it. Both kinds in any order see the file as one stream.
TEST(File, LargeAndSmallTransfersInAnyOrderKeepTheStream) {
  TempDir dir;
  std::vector<unsigned char> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(i * 131 + i / 256);
  }
  // Small, large, small, large around the direct size, large, and what is left.
  const size_t pieces[] = {44, 65536, 3, 16384, 16383, 70000, 1, 100000};
  {
    File out = CreateFile(dir / "STREAM.BIN");
    size_t at = 0;
    for (size_t n : pieces) {
      ASSERT_EQ(out.Write(&bytes[at], n), n);
      at += n;
      EXPECT_EQ(out.Position(), static_cast<int64_t>(at));
    }
    ASSERT_EQ(out.Write(&bytes[at], bytes.size() - at), bytes.size() - at);
    // A header field patched after the data, as the writers do.
    ASSERT_TRUE(out.Seek(4));
    ASSERT_EQ(out.Write("SIZE", 4), 4u);
    ASSERT_TRUE(out.Close());
  }
  std::memcpy(&bytes[4], "SIZE", 4);
  EXPECT_EQ(test::ReadBytes(dir / "STREAM.BIN"), bytes);

  File in = OpenForReading(dir / "STREAM.BIN");
  std::vector<unsigned char> got(bytes.size());
  size_t at = 0;
  for (size_t n : pieces) {
    ASSERT_EQ(in.Read(&got[at], n), n);
    at += n;
    EXPECT_EQ(in.Position(), static_cast<int64_t>(at));
    EXPECT_FALSE(in.AtEnd());
  }
  // A large read at the end gives what is left.
  EXPECT_EQ(in.Read(&got[at], 65536), bytes.size() - at);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(got, bytes);
}

// The codec converts samples where they lie in the buffer: bytes taken and given in place,
// in pieces that do and do not fit behind what is buffered, between ordinary reads and
// writes, are the same stream.
TEST(File, BytesTakenAndGivenInPlaceKeepTheStream) {
  TempDir dir;
  std::vector<unsigned char> bytes(400000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 300);
  const size_t pieces[] = {10000, File::kInPlaceBytes, 5, 30000, 65535, 2, 60000};
  {
    File out = CreateFile(dir / "PLACE.BIN");
    size_t at = 0;
    ASSERT_EQ(out.Write(&bytes[at], 13), 13u);
    at += 13;
    for (size_t n : pieces) {
      unsigned char* room = out.WriteInPlace(n);
      ASSERT_NE(room, nullptr);
      std::memcpy(room, &bytes[at], n);
      at += n;
      EXPECT_EQ(out.Position(), static_cast<int64_t>(at));
      ASSERT_EQ(out.Write(&bytes[at], 7), 7u);
      at += 7;
    }
    ASSERT_EQ(out.Write(&bytes[at], bytes.size() - at), bytes.size() - at);
    ASSERT_TRUE(out.Close());
  }
  EXPECT_EQ(test::ReadBytes(dir / "PLACE.BIN"), bytes);

  File in = OpenForReading(dir / "PLACE.BIN");
  std::vector<unsigned char> got;
  size_t at = 0;
  for (size_t n : pieces) {
    const unsigned char* place = nullptr;
    ASSERT_EQ(in.ReadInPlace(n, place), n);
    got.insert(got.end(), place, place + n);
    at += n;
    EXPECT_EQ(in.Position(), static_cast<int64_t>(at));
    unsigned char three[3];
    ASSERT_EQ(in.Read(three, 3), 3u);
    got.insert(got.end(), three, three + 3);
    at += 3;
  }
  // At the end: what is left, then nothing.
  const unsigned char* place = nullptr;
  const size_t left = bytes.size() - at;
  size_t last = 0;
  while (at < bytes.size()) {
    last = in.ReadInPlace(File::kInPlaceBytes, place);
    ASSERT_GT(last, 0u);
    got.insert(got.end(), place, place + last);
    at += last;
  }
  EXPECT_LT(last, File::kInPlaceBytes);
  EXPECT_GT(left, 0u);
  EXPECT_EQ(in.ReadInPlace(100, place), 0u);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(got, bytes);
}

// A buffer that runs full goes out up to a page boundary of the file, whatever the sizes
// given in place and the header before them: the file system never fills a page twice.
TEST(File, AFullBufferGoesOutInWholePages) {
  TempDir dir;
  std::vector<unsigned char> bytes(54 + 12 * 65535);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 5 + i / 77);
  {
    File out = CreateFile(dir / "PAGES.BIN");
    ASSERT_EQ(out.Write(bytes.data(), 54), 54u);
    for (size_t at = 54; at < bytes.size(); at += 65535) {
      unsigned char* room = out.WriteInPlace(65535);
      ASSERT_NE(room, nullptr);
      std::memcpy(room, &bytes[at], 65535);
      EXPECT_EQ(std::filesystem::file_size(dir / "PAGES.BIN") % 4096, 0u) << at;
    }
    EXPECT_GT(std::filesystem::file_size(dir / "PAGES.BIN"), 0u);
    ASSERT_TRUE(out.Close());
  }
  EXPECT_EQ(test::ReadBytes(dir / "PAGES.BIN"), bytes);
}

TEST(File, NoRoomInPlaceOnceTheDiskIsFull) {
  TempDir dir;
  test::FakeHost host;
  host.disk.failAt = 1000;
  File out = CreateFile(dir / "FULL.BIN", &host.disk);
  // Room is given while the buffer takes the bytes; once they must go out, the disk is
  // found full.
  ASSERT_NE(out.WriteInPlace(File::kInPlaceBytes), nullptr);
  int given = 1;
  while (given < 100 && out.WriteInPlace(File::kInPlaceBytes) != nullptr) ++given;
  EXPECT_LT(given, 100);
  EXPECT_TRUE(out.WriteFailed());
  EXPECT_EQ(out.WriteInPlace(10), nullptr);
  EXPECT_FALSE(out.Close());
}

// A full disk in the middle of a block that passes the buffer by: the block is short, and
// every later write gives nothing.
TEST(File, ADiskThatFillsDuringALargeWriteGivesAShortCount) {
  TempDir dir;
  test::FakeHost host;
  host.disk.failAt = 100 + 30000;
  File out = CreateFile(dir / "FULL.BIN", &host.disk);
  std::vector<char> block(65536, 'x');
  EXPECT_EQ(out.Write(block.data(), 100), 100u);  // buffered
  EXPECT_EQ(out.Write(block.data(), block.size()), 30000u);
  EXPECT_TRUE(out.WriteFailed());
  EXPECT_EQ(out.Write(block.data(), block.size()), 0u);
  EXPECT_EQ(out.Write(block.data(), 10), 0u);
  EXPECT_FALSE(out.Close());
  EXPECT_EQ(test::ReadBytes(dir / "FULL.BIN").size(), 30100u);
}

// The kernel's copy between two files takes the source's read-ahead and the destination's
// held-back bytes into account: the stream is the same as by reads and writes.
TEST(File, KernelCopyKeepsBothStreams) {
  TempDir dir;
  std::vector<unsigned char> bytes(900000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + i / 257);
  test::WriteBytes(dir / "SOURCE.BIN", bytes);
  const unsigned char head[] = {'h', 'e', 'a', 'd'};
  const unsigned char tail[] = {'t', 'a', 'i', 'l'};
  File in = OpenForReading(dir / "SOURCE.BIN");
  std::vector<unsigned char> skipped(44);
  ASSERT_EQ(in.Read(skipped.data(), skipped.size()), skipped.size());  // reads ahead
  {
    File out = CreateFile(dir / "COPY.BIN");
    ASSERT_EQ(out.Write(head, sizeof head), sizeof head);  // held back
    ASSERT_EQ(out.CopyInKernel(in, 500000), 500000u);
    EXPECT_EQ(in.Position(), 44 + 500000);
    EXPECT_EQ(out.Position(), 4 + 500000);
    ASSERT_EQ(out.Write(tail, sizeof tail), sizeof tail);
    // Past the source's end: what there is.
    EXPECT_EQ(out.CopyInKernel(in, 500000), bytes.size() - 44 - 500000);
    EXPECT_EQ(out.CopyInKernel(in, 10), 0u);
    ASSERT_TRUE(out.Close());
  }
  std::vector<unsigned char> expected(head, head + 4);
  expected.insert(expected.end(), bytes.begin() + 44, bytes.begin() + 44 + 500000);
  expected.insert(expected.end(), tail, tail + 4);
  expected.insert(expected.end(), bytes.begin() + 44 + 500000, bytes.end());
  EXPECT_EQ(test::ReadBytes(dir / "COPY.BIN"), expected);
}

// Where the kernel cannot copy, nothing moves and the ordinary reads go on where they
// were: from a pipe, and into a file under an armed disk fault, whose bytes are counted
// one write at a time.
TEST(File, KernelCopyLeavesWhatItCannotCopyToReadsAndWrites) {
  TempDir dir;
  test::WriteBytes(dir / "SOURCE.BIN", std::vector<unsigned char>(1000, 'x'));
  test::FakeHost host;
  host.disk.failAt = 1 << 30;
  File in = OpenForReading(dir / "SOURCE.BIN");
  File faulty = CreateFile(dir / "FAULTY.BIN", &host.disk);
  EXPECT_EQ(faulty.CopyInKernel(in, 1000), 0u);
  EXPECT_EQ(in.Position(), 0);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abcdef", 6), 6);
  ::close(fds[1]);
  File pipeIn(fds[0], "PIPE");
  File out = CreateFile(dir / "OUT.BIN");
  EXPECT_EQ(out.CopyInKernel(pipeIn, 6), 0u);
  unsigned char got[6];
  EXPECT_EQ(pipeIn.Read(got, 6), 6u);
  EXPECT_EQ(std::memcmp(got, "abcdef", 6), 0);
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
