// Edits: the header rewritten in place, or the whole file rewritten through a temporary
// file that then takes the edited file's place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/converter/fixtures.hpp"

namespace kwm::test {
namespace {

const Bytes kSamples = Pcm16(Ramp(41));

TEST(KwmEdit, HeaderFieldsAreRewrittenInPlace) {
  TempDir dir;
  const Bytes original = KwmFile("Piano", "a note", 16, 41, kSamples, 3);
  WriteBytes(dir / "a.kwm", original);
  RunResult run = Kwm(dir, {"-E", "a.kwm", "/NUMBER", "5", "/LOOPTYPE", "alt"});
  EXPECT_EQ(run.out, Banner());
  EXPECT_EQ(run.exitCode, 0);
  Bytes expected = original;
  const size_t fixed = 4 + 5 + 1 + 1 + 1 + 6;  // magic, name, end mark, version, length, note
  expected[fixed + 2] = 5;                     // number, after reserved and channel
  expected[fixed + 21] = 1;                    // loop type
  EXPECT_EQ(ReadBytes(dir / "a.kwm"), expected);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.kwm"}));
}

// Choosing a channel changes the data: an edit of a stereo KWM file with /MONO goes
// through the temporary file and leaves exactly the chosen channel, never interleaved
// data labelled mono.
TEST(KwmEdit, MonoEditsOfAStereoFileRewriteItsData) {
  const std::vector<int16_t> left = Ramp(41);
  std::vector<int16_t> right, interleaved;
  for (int16_t l : left) {
    right.push_back(static_cast<int16_t>(-l / 3));
    interleaved.push_back(l);
    interleaved.push_back(right.back());
  }
  Bytes stereo = KwmFile("", "", 16, 41, Pcm16(interleaved));
  stereo[stereo.size() - interleaved.size() * 2 - 1] = 2;  // the channel count
  const struct {
    const char* channel;
    const std::vector<int16_t>& kept;
  } cases[] = {{"LEFT", left}, {"RIGHT", right}, {"2", right}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    TempDir dir;
    WriteBytes(dir / "ST.KWM", stereo);
    RunResult run = Kwm(dir, {"-E", "ST.KWM", "/NUMBER", "5", "/MONO", c.channel});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ReadBytes(dir / "ST.KWM"), KwmFile("", "", 16, 41, Pcm16(c.kept), 5));
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"ST.KWM"}));
  }
}

TEST(KwmEdit, AnEditWithoutOptionsChangesNoByte) {
  TempDir dir;
  // A WAV file with a chunk before its format chunk: a canonical header written over it
  // would break the file.
  Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
               'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
  Bytes rest = Wav16(Ramp(10));
  wav.insert(wav.end(), rest.begin() + 12, rest.end());
  WriteBytes(dir / "l.wav", wav);
  RunResult run = Kwm(dir, {"-E", "l.wav"});
  EXPECT_EQ(run.out, Banner());
  EXPECT_EQ(ReadBytes(dir / "l.wav"), wav);
}

TEST(KwmEdit, RewriteEditsGoThroughATemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "a.kwm", KwmFile("", "", 16, 41, kSamples));
  WriteBytes(dir / "KWM$TEMP.000", {7, 7, 7});  // taken: the next number is used
  RunResult run = Kwm(dir, {"-E", "a.kwm", "/NAME", "'Grand", "Piano'"});
  const Bytes edited = KwmFile("Grand Piano", "", 16, 41, kSamples);
  EXPECT_EQ(run.out, Banner() + "\nWritten         41 samples\n               " +
                         std::to_string(edited.size()) + " bytes\n");
  EXPECT_EQ(ReadBytes(dir / "a.kwm"), edited);
  EXPECT_EQ(ReadBytes(dir / "KWM$TEMP.000"), (Bytes{7, 7, 7}));
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"KWM$TEMP.000", "a.kwm"}));
}

TEST(KwmEdit, TheTemporaryFileLivesBesideTheEditedFile) {
  TempDir dir;
  ::mkdir((dir / "sub").c_str(), 0755);
  WriteBytes(dir / "sub/a.kwm", KwmFile("", "", 16, 41, kSamples));
  RunResult run = Kwm(dir, {"-E", "sub/a.kwm", "/FORMAT", "8"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"sub"})) << run.out;
  EXPECT_EQ(ListDir(dir / "sub"), (std::vector<std::string>{"a.kwm"}));
  // Now 8 bits: one byte per sample.
  EXPECT_EQ(ReadBytes(dir / "sub/a.kwm").size(), 30u + 41);
}

// A name over 255 characters is cut when read, so the header would shrink: the edit is
// done through a temporary file and the samples stay intact.
TEST(KwmEdit, AHeaderThatWouldShrinkIsNotRewrittenInPlace) {
  TempDir dir;
  WriteBytes(dir / "long.kwm", KwmFile(std::string(300, 'n'), "", 16, 41, kSamples));
  RunResult run = Kwm(dir, {"-E", "long.kwm"});  // nothing to change: nothing written
  EXPECT_EQ(run.out, Banner());
  EXPECT_EQ(ReadBytes(dir / "long.kwm"), KwmFile(std::string(300, 'n'), "", 16, 41, kSamples));
  run = Kwm(dir, {"-E", "long.kwm", "/NUMBER", "9"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "long.kwm"), KwmFile(std::string(255, 'n'), "", 16, 41, kSamples, 9))
      << run.out;
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"long.kwm"}));
}

TEST(KwmEdit, LoopEditsOfAnSmpFileReachItsTrailer) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(41)));
  ASSERT_EQ(Kwm(dir, {"a.wav", "a.smp"}).exitCode, 0);
  const Bytes before = ReadBytes(dir / "A.SMP");
  ASSERT_EQ(before.size(), 331u + 82);
  RunResult run =
      Kwm(dir, {"-E", "a.smp", "/LOOPSTART", "3", "/LOOPEND", "$10", "/LOOPTYPE", "fwd"});
  // A ramp wraps with a step: the seam of the loop set, and the hint.
  EXPECT_EQ(run.out, Banner() + "Loop seam    -0.2 dB\n"
                                "Seam below 25 dB: /CROSSFADE ms blends the loop end into its start.\n");
  const Bytes after = ReadBytes(dir / "A.SMP");
  ASSERT_EQ(after.size(), before.size());
  const size_t trailer = 116 + 82;
  EXPECT_EQ(Bytes(after.begin() + trailer + 2, after.begin() + trailer + 11),
            (Bytes{3, 0, 0, 0, 16, 0, 0, 0, 1}));
  EXPECT_EQ(Bytes(after.begin() + 116, after.begin() + trailer),
            Bytes(before.begin() + 116, before.begin() + trailer));
}

// An immutable file (chattr +i) cannot be replaced, not even by root.
class ImmutableFile {
 public:
  explicit ImmutableFile(std::string path) : path_(std::move(path)) {
    made_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~ImmutableFile() {
    if (made_) (void)std::system(("chattr -i '" + path_ + "'").c_str());
  }
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

TEST(KwmEdit, AFailedReplacementKeepsTheSourceAndTheEditedCopy) {
  TempDir dir;
  const Bytes original = KwmFile("", "", 16, 41, kSamples);
  WriteBytes(dir / "a.kwm", original);
  ImmutableFile immutable(dir / "a.kwm");
  if (!immutable.made()) GTEST_SKIP() << "chattr +i is not available here";
  RunResult run = Kwm(dir, {"-E", "a.kwm", "/NAME", "x"});
  const Bytes edited = KwmFile("x", "", 16, 41, kSamples);
  EXPECT_EQ(run.out, Banner() + "\nWritten         41 samples\n               " +
                         std::to_string(edited.size()) +
                         " bytes\nError: Error renaming temporary file.\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(ReadBytes(dir / "a.kwm"), original);
  EXPECT_EQ(ReadBytes(dir / "KWM$TEMP.000"), edited);
}

TEST(KwmEdit, TemporaryNamesThatCannotBeUsed) {
  TempDir dir;
  WriteBytes(dir / "a.kwm", KwmFile("", "", 16, 41, kSamples));
  ::mkdir((dir / "KWM$TEMP.000").c_str(), 0755);  // not a file, and cannot be created
  RunResult run = Kwm(dir, {"-E", "a.kwm", "/NAME", "x"});
  EXPECT_EQ(run.out, Banner() + "Error: Unable to edit file (KWM$TEMP.000).\n");

  ::rmdir((dir / "KWM$TEMP.000").c_str());
  for (int i = 0; i < 1000; ++i) {
    std::string number = std::to_string(1000 + i).substr(1);
    WriteBytes(dir / ("KWM$TEMP." + number), {});
  }
  run = Kwm(dir, {"-E", "a.kwm", "/NAME", "x"});
  EXPECT_EQ(run.out, Banner() + "Error: Error creating tempotary file.\n");
  EXPECT_EQ(ReadBytes(dir / "a.kwm"), KwmFile("", "", 16, 41, kSamples));
}

// A version 1 KWM file of 24 bits, as earlier versions wrote it (two bytes a sample),
// keeps its layout under a header edit and becomes version 2 when rewritten.
TEST(KwmEdit, AnOldWideKwmFileKeepsItsLayoutInPlaceAndIsWidenedWhenRewritten) {
  TempDir dir;
  const Bytes data = {0x34, 0x12, 0x78, 0x56};
  const Bytes original = KwmFile("", "", 24, 2, data);
  WriteBytes(dir / "old.kwm", original);
  RunResult run = Kwm(dir, {"-E", "old.kwm", "/NUMBER", "5"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  Bytes edited = ReadBytes(dir / "old.kwm");
  ASSERT_EQ(edited.size(), original.size());
  EXPECT_EQ(edited[4 + 1], 1);  // version, after the magic and the name's end mark
  EXPECT_EQ(Bytes(edited.end() - 4, edited.end()), data);

  run = Kwm(dir, {"old.kwm", "new.kwm"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  Bytes widened = ReadBytes(dir / "NEW.KWM");
  EXPECT_EQ(widened[4 + 1], 2);
  EXPECT_EQ(Bytes(widened.end() - 6, widened.end()), (Bytes{0x00, 0x34, 0x12, 0x00, 0x78, 0x56}));
}

// A loop edit of a WAV file rewrites it through a temporary file with a smpl chunk.
TEST(KwmEdit, ALoopEditOfAWavFileAddsItsSmplChunk) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(10)));
  RunResult run = Kwm(dir, {"a.wav", "/LOOPSTART", "2", "/LOOPEND", "7", "/LOOPTYPE", "FWD"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  Bytes edited = ReadBytes(dir / "a.wav");
  ASSERT_EQ(edited.size(), 44u + 20 + 68);
  EXPECT_EQ(Bytes(edited.begin() + 44, edited.begin() + 64), Pcm16(Ramp(10)));
  EXPECT_EQ(Bytes(edited.begin() + 64, edited.begin() + 68), (Bytes{'s', 'm', 'p', 'l'}));
  run = Kwm(dir, {"-D", "a.wav"});
  EXPECT_NE(run.out.find("Loop end: \xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7" "7"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.wav"}));
}

}  // namespace
}  // namespace kwm::test
