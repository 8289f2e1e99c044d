// Runs the built kwm on files in a temporary directory and checks its exact output, its
// exit code and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "tests/converter/fixtures.hpp"

namespace kwm::test {
namespace {

std::string Rule(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

TEST(KwmConvert, WritesTheSummaryAndRefusesToOverwriteWithoutMark) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(41)));
  const std::string summary =
      "\nWritten         41 samples\n                 2 packets\n               275 bytes\n";

  RunResult run = Kwm(dir, {"a.wav", "b.sds"});
  EXPECT_EQ(run.out, Banner() + summary);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "B.SDS").size(), 275u);

  run = Kwm(dir, {"a.wav", "b.sds"});
  EXPECT_EQ(run.out, Banner() + "Error: Destination file exist. Use '!' to overwrite.\n");
  EXPECT_EQ(run.exitCode, 2);

  WriteBytes(dir / "B.SDS", {1, 2, 3});
  run = Kwm(dir, {"a.wav", "b.sds!"});
  EXPECT_EQ(run.out, Banner() + summary);
  EXPECT_EQ(ReadBytes(dir / "B.SDS").size(), 275u);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"B.SDS", "a.wav"}));
}

TEST(KwmConvert, NamesWithoutExtensionAndTheDateNote) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(41)));
  RunResult run = Kwm(dir, {"A", "b"});  // the source found by its extension, B becomes B.KWM
  ASSERT_TRUE(Exists(dir / "B.KWM")) << run.out;
  const Bytes kwm = ReadBytes(dir / "B.KWM");
  EXPECT_EQ(run.out, Banner() + "\nWritten         41 samples\n" + Rule(10) +
                         std::string(8 - std::to_string(kwm.size()).size(), ' ') +
                         std::to_string(kwm.size()) + " bytes\n");
  // Empty name, version 1, then the note that samples from a WAV file get.
  ASSERT_GT(kwm.size(), 7u);
  EXPECT_EQ(kwm[4], 0x1A);
  const std::string note(kwm.begin() + 7, kwm.begin() + 7 + kwm[6]);
  EXPECT_TRUE(std::regex_match(
      note, std::regex("Converted by KWM: (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "[1-9][0-9]? [0-9]{4}")))
      << note;
}

// A dot in a directory name is no extension: the file's own name decides.
TEST(KwmConvert, NamesWithoutExtensionInsideADottedDirectory) {
  TempDir dir;
  ::mkdir((dir / "takes.d").c_str(), 0755);
  WriteBytes(dir / "takes.d/a.wav", Wav16(Ramp(41)));
  RunResult run = Kwm(dir, {"takes.d/a", "takes.d/b"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(Exists(dir / "takes.d/B.KWM")) << run.out;
}

TEST(KwmConvert, SeveralCandidatesForANameWithoutExtension) {
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(4)));
  WriteBytes(dir / "a.sds", SdsFile(16, 4, 1));
  std::string found;
  for (const std::string& name : DirectoryOrder(dir.path())) {
    found += "Found: A." + std::string(name == "a.wav" ? "WAV" : "SDS") + "\n";
  }
  RunResult run = Kwm(dir, {"a", "b.kwm"});
  EXPECT_EQ(run.out, Banner() + found + "Error: Must include file extension (A.\?\?\?).\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_FALSE(Exists(dir / "B.KWM"));

  run = Kwm(dir, {"c", "b.kwm"});
  EXPECT_EQ(run.out, Banner() + "Error: Unable to find file (C).\n");
}

// Every refusal is one line after the banner (or before it, for the command line),
// exit code 0, and nothing created.
TEST(KwmConvert, RefusalsLeaveTheDirectoryAsItWas) {
  const std::string mismatch = "Error: Option don't match filetype.  'kwm ?E'  for help.\n";
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"-X", "a.wav"}, "Error: Unknown command.\n"},
      {{"/channel", "0", "a.wav"}, "Error: Value in option /channel must be in range 1 to 16.\n"},
      {{"-C", "a.wav"}, "Error: Destination file missing.\n"},
      {{"a.txt", "b.kwm"}, Banner() + "Error: Unknown fileformat (A.TXT).\n"},
      {{"a.wav", "b.wave"}, Banner() + "Error: Unknown fileformat (B.WAVE).\n"},
      {{"a.wav", "a.wav!"}, Banner() + "Error: Sourcefile and destfile can't be the same.\n"},
      {{"a.kwm", "a"}, Banner() + "Error: Sourcefile and destfile can't be the same.\n"},
      // Another spelling of the source is refused too, so it is never truncated.
      {{"a.wav", "./A.WAV!"}, Banner() + "Error: Sourcefile and destfile can't be the same.\n"},
      {{"a.wav", "MIDI"}, Banner() + "Error: Unknown file format (MIDI)\n"},
      {{"d.wav", "b.kwm"}, Banner() + "Error: Unable to open file D.WAV.\n"},
      {{"x.wav", "b.kwm"}, Banner() + "Error: Unable to open file X.WAV.\n"},
      {{"a.wav", "nodir/b.kwm"}, Banner() + "Error: Unable to create file NODIR/B.KWM.\n"},
      {{"-E", "a.wav", "/NAME", "x"}, Banner() + mismatch},
      {{"-D", "a.wav", "/NUMBER", "5"}, Banner() + mismatch},
      {{"a.wav", "/NOTE", "x", "b.sds"}, Banner() + mismatch},
      {{"-E", "noext", "/NUMBER", "5"}, Banner() + "Error: Unable to find file (NOEXT).\n"},
      {{"-E", "a", "/NAME", "5"}, Banner() + mismatch},
      {{"s.wav", "b.kwm!"},
       Banner() + "Error: Sorry, this version handles only mono samples. Choose a channel with /MONO.\n"},
      {{"s.wav", "b.kwm!", "/MONO", "3"},
       Banner() + "Error: Source has 2 channels, no channel 3 (S.WAV).\n"},
      // Option values are checked before the banner.
      {{"s.wav", "b.kwm!", "/MONO", "UP"},
       "Error: Illegal channel. Must be LEFT, RIGHT, MIX or 1 to 255.\n"},
      {{"s.wav", "b.kwm!", "/MONO", "0"},
       "Error: Illegal channel. Must be LEFT, RIGHT, MIX or 1 to 255.\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "a.wav", Wav16(Ramp(10)));
    WriteBytes(dir / "a.kwm", KwmFile("", "", 16, 10, Pcm16(Ramp(10))));
    WriteBytes(dir / "a.txt", {1, 2, 3});
    WriteBytes(dir / "s.wav", WavFile(16, 2, 22050, Pcm16(Ramp(20))));
    WriteBytes(dir / "B.KWM", {});
    ::mkdir((dir / "d.wav").c_str(), 0755);
    const std::vector<std::string> before = ListDir(dir.path());
    RunResult run = Kwm(dir, c.arguments);
    EXPECT_EQ(run.out, c.output) << c.arguments[0] << " " << c.arguments[1];
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(ListDir(dir.path()), before) << c.arguments[0] << " " << c.arguments[1];
    EXPECT_EQ(ReadBytes(dir / "a.wav"), Wav16(Ramp(10)));
  }
}

TEST(KwmConvert, AStereoFileIsDisplayedButNotConverted) {
  TempDir dir;
  WriteBytes(dir / "s.wav", WavFile(16, 2, 22050, Pcm16(Ramp(20))));
  RunResult run = Kwm(dir, {"s.wav"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind(Banner(), 0), 0u);
  EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
}

TEST(KwmConvert, ABadSourceHeaderNamesTheSource) {
  TempDir dir;
  WriteBytes(dir / "e.wav", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  RunResult run = Kwm(dir, {"e.wav", "b.kwm"});
  EXPECT_EQ(run.out, Banner() + "Error: Not a RIFF file (E.WAV).\n");
  EXPECT_EQ(run.exitCode, 2);
}

TEST(KwmConvert, ReadFailuresShowThePosition) {
  const struct {
    const char* name;
    Bytes file;
    std::string output;
  } cases[] = {
      // Cut inside the third data packet: 21 + 2 x 127, whatever the width.
      {"c.sds",
       [] {
         Bytes b = SdsFile(16, 100, 3);
         b.resize(21 + 2 * 127 + 50);
         return b;
       }(),
       "Position: 275\nError: Can't read file (C.SDS). File may be truncated.\n"},
      {"c.sds",
       [] {
         Bytes b = SdsFile(8, 200, 4);
         b.resize(21 + 2 * 127 + 10);
         return b;
       }(),
       "Position: 275\nError: Can't read file (C.SDS). File may be truncated.\n"},
      // A dump of 28 packets cut after 421 bytes: inside the fourth packet's data.
      {"x.sds",
       [] {
         Bytes b = SdsFile(16, 28 * 40, 28);
         b.resize(421);
         return b;
       }(),
       "Position: 402\nError: Can't read file (X.SDS). File may be truncated.\n"},
      // A WAV file whose data end inside the first block.
      {"t.wav", WavFile(16, 1, 22050, Pcm16(Ramp(75)), 200),
       "Position: 0\nError: Can't read file (T.WAV). File may be truncated.\n"},
      // Sources that end where a step would begin are cut all the same: the header states
      // 6000 samples, 5000 are there; an SDS file stops after two whole packets.
      {"t.wav", WavFile(16, 1, 22050, Pcm16(Ramp(5000)), 12000),
       "Position: 5000\nError: Can't read file (T.WAV). File may be truncated.\n"},
      {"c.sds",
       [] {
         Bytes b = SdsFile(16, 100, 3);
         b.resize(21 + 2 * 127);
         return b;
       }(),
       "Position: 275\nError: Can't read file (C.SDS). File may be truncated.\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / c.name, c.file);
    RunResult run = Kwm(dir, {c.name, "out.kwm"});
    EXPECT_EQ(run.out, Banner() + "\n" + c.output);
    EXPECT_EQ(run.exitCode, 2);
  }
}

// A failed conversion never costs an existing destination and leaves no temporary file;
// into a new destination, only a read that fails after samples were written keeps them.
TEST(KwmConvert, FailuresKeepAnExistingDestinationAndLeaveNoJunk) {
  const Bytes cutSds = [] {
    Bytes b = SdsFile(16, 100, 3);
    b.resize(21 + 2 * 127 + 50);
    return b;
  }();
  const struct {
    const char* what;
    const char* source;
    Bytes bytes;
    bool salvaged;  // what was converted is kept in a new destination
  } cases[] = {
      {"refused", "s.wav", WavFile(16, 2, 22050, Pcm16(Ramp(20))), false},
      {"bad header", "e.wav", {'R', 'I', 'F', 'X'}, false},
      {"cut before any sample", "t.wav", WavFile(16, 1, 22050, Pcm16(Ramp(75)), 200), false},
      {"cut after two packets", "c.sds", cutSds, true},
  };
  const Bytes good = SdsFile(16, 100, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / c.source, c.bytes);
    WriteBytes(dir / "GOOD.SDS", good);
    RunResult run = Kwm(dir, {c.source, "good.sds!"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(ReadBytes(dir / "GOOD.SDS"), good);
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"GOOD.SDS", c.source}));

    run = Kwm(dir, {c.source, "new.kwm"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Exists(dir / "NEW.KWM"), c.salvaged);
    EXPECT_EQ(ListDir(dir.path()).size(), c.salvaged ? 3u : 2u);
    if (c.salvaged) {
      EXPECT_GT(ReadBytes(dir / "NEW.KWM").size(), 2u * 40 * 2);  // two packets
    }
  }
}

TEST(KwmConvert, AnEmptySampleGetsItsHeaderAndASummary) {
  TempDir dir;
  WriteBytes(dir / "z.wav", Wav16({}));
  RunResult run = Kwm(dir, {"z.wav", "out.wav"});
  EXPECT_EQ(run.out, Banner() + "\nWritten          0 samples\n                44 bytes\n");
  EXPECT_EQ(ReadBytes(dir / "OUT.WAV"), Wav16({}));
  // Without a loop it has no negative loop end, so every destination takes it; SDS keeps
  // the loop end at 0 (then its closing packet, as every SDS file kwm writes).
  ASSERT_EQ(Kwm(dir, {"z.wav", "z.aif"}).exitCode, 0);
  // An empty FLAC file states a total of 0 samples ("unknown" to FLAC) and has no frame
  // after its metadata: it reads back as empty.
  ASSERT_EQ(Kwm(dir, {"z.wav", "z.flac"}).exitCode, 0);
  run = Kwm(dir, {"-D", "z.flac"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Length: ··········0 samples"), std::string::npos) << run.out;
  for (const char* source : {"z.wav", "z.aif", "z.flac"}) {
    for (const char* destination : {"out.sds!", "out.kwm!", "out.smp!", "out.flac!"}) {
      SCOPED_TRACE(std::string(source) + " to " + destination);
      run = Kwm(dir, {source, destination});
      EXPECT_EQ(run.exitCode, 0) << run.out;
    }
  }
  const Bytes sds = ReadBytes(dir / "OUT.SDS");
  ASSERT_EQ(sds.size(), 21u + 127);
  EXPECT_EQ(Bytes(sds.begin() + 16, sds.begin() + 19), (Bytes{0, 0, 0}));
  // A total of 0 before frames is a stream that did not state its length: refused.
  WriteBytes(dir / "s.wav", Wav16(Ramp(100)));
  ASSERT_EQ(Kwm(dir, {"s.wav", "s.flac"}).exitCode, 0);
  Bytes streamed = ReadBytes(dir / "S.FLAC");
  streamed[8 + 13] &= 0xF0;  // STREAMINFO's total samples: 36 bits from its 14th byte
  std::fill(streamed.begin() + 8 + 14, streamed.begin() + 8 + 18, 0);
  WriteBytes(dir / "S.FLAC", streamed);
  run = Kwm(dir, {"s.flac", "back.wav"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("Error: Illegal format (S.FLAC).\n"), std::string::npos) << run.out;
  EXPECT_FALSE(Exists(dir / "BACK.WAV"));
}

// Writes the bytes, then makes the file `size` bytes long: a sparse file whose header
// states more data than 2 GiB without the disk holding it.
void WriteSparse(const std::string& path, const Bytes& bytes, int64_t size) {
  WriteBytes(path, bytes);
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// Sets a big-endian 32-bit field `at` bytes after the chunk id's start.
void PutChunkField(Bytes& b, const char* id, size_t at, uint32_t value) {
  const auto chunk = std::search(b.begin(), b.end(), id, id + 4);
  ASSERT_NE(chunk, b.end()) << id;
  for (int i = 0; i < 4; ++i) chunk[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Data chunks beyond 2 GiB: the true length shows, and a destination whose fields cannot
// hold the sample is refused before anything is written; a length no sample count of
// the toolkit holds (over 2^31 - 1) refuses the source.
TEST(KwmConvert, SamplesBeyondTwoGibibytes) {
  TempDir dir;
  // 2,400,000,044 bytes: 1,200,000,000 16-bit samples at 22050 Hz.
  WriteSparse(dir / "BIG.WAV", WavFile(16, 1, 22050, {}, 2400000000), 2400000044);
  // The same as AIFF: kwm's own layout of a short sample, its sizes made large.
  WriteBytes(dir / "small.wav", Wav16(Ramp(10)));
  ASSERT_EQ(Kwm(dir, {"small.wav", "small.aif"}).exitCode, 0);
  Bytes aiff = ReadBytes(dir / "SMALL.AIF");
  ASSERT_EQ(aiff.size(), 54u + 20);
  PutChunkField(aiff, "FORM", 4, 46 + 2400000000u);
  PutChunkField(aiff, "COMM", 10, 1200000000);
  PutChunkField(aiff, "SSND", 4, 8 + 2400000000u);
  aiff.resize(54);
  WriteSparse(dir / "BIG.AIF", aiff, 54 + 2400000000LL);
  for (const char* big : {"big.wav", "big.aif"}) {
    SCOPED_TRACE(big);
    RunResult run = Kwm(dir, {"-D", big});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Length: ·1200000000 samples\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Time: ···54421769 msec\n"), std::string::npos) << run.out;
    const struct {
      std::vector<std::string> args;
      std::string message;
    } refusals[] = {
        {{"out.sds"}, "Illegal format (OUT.SDS)."},
        {{"out.wav", "/FORMAT", "32"}, "Sample too long for this format (OUT.WAV)."},
        {{"out.aif", "/FORMAT", "32"}, "Sample too long for this format (OUT.AIF)."},
    };
    for (const auto& r : refusals) {
      std::vector<std::string> args = {big};
      args.insert(args.end(), r.args.begin(), r.args.end());
      run = Kwm(dir, args);
      EXPECT_EQ(run.exitCode, 2) << run.out;
      EXPECT_NE(run.out.find("\nError: " + r.message + "\n"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Written"), std::string::npos) << run.out;
    }
  }
  EXPECT_EQ(DirectoryOrder(dir.path()).size(), 4u);  // nothing written beside the sources
  // 3,000,000,000 8-bit samples: more than any count of the toolkit.
  WriteSparse(dir / "HUGE.WAV", WavFile(8, 1, 22050, {}, 3000000000), 3000000044);
  PutChunkField(aiff, "COMM", 10, 3000000000u);
  WriteBytes(dir / "HUGE.AIF", aiff);
  for (const char* huge : {"huge.wav", "huge.aif"}) {
    SCOPED_TRACE(huge);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-D", huge}, std::vector<std::string>{huge, "out.kwm"}}) {
      const RunResult run = Kwm(dir, args);
      EXPECT_EQ(run.exitCode, 2) << run.out;
      std::string name = huge;
      std::transform(name.begin(), name.end(), name.begin(), ::toupper);
      EXPECT_NE(run.out.find("Error: Sample too long (" + name +
                             "). At most 2147483647 samples.\n"),
                std::string::npos)
          << run.out;
    }
  }
  EXPECT_EQ(DirectoryOrder(dir.path()).size(), 6u);
}

// Loop points given to a sample that keeps "No loop" are stored where the format can
// (SDS, KWM, SMP), played nowhere: the summary says which option makes them a loop.
TEST(KwmConvert, LoopPointsWithoutALoopTypeNameLoopTypeFwd) {
  TempDir dir;
  WriteBytes(dir / "t.wav", Wav16(Ramp(300)));
  ASSERT_EQ(Kwm(dir, {"t.wav", "looped.kwm", "/LOOPSTART", "10", "/LOOPEND", "200", "/LOOPTYPE",
                      "FWD"})
                .exitCode,
            0);
  ASSERT_EQ(Kwm(dir, {"t.wav", "plain.kwm"}).exitCode, 0);
  const std::string notice = "No loop: the loop points play only with /LOOPTYPE FWD.\n";
  const struct {
    std::vector<std::string> args;
    bool noticed;
  } cases[] = {
      {{"t.wav", "l.wav!", "/LOOPSTART", "100", "/LOOPEND", "200"}, true},
      {{"t.wav", "l.sds!", "/LOOPEND", "200"}, true},
      {{"t.wav", "l.flac!", "/LOOPSTART", "100", "/GAIN", "-1"}, true},
      {{"t.wav", "l.wav!", "/LOOPSTART", "100", "/LOOPEND", "200", "/LOOPTYPE", "FWD"}, false},
      {{"t.wav", "l.wav!", "/LOOPSTART", "100", "/LOOPTYPE", "NO"}, false},  // asked for
      {{"looped.kwm", "l.wav!", "/LOOPSTART", "100"}, false},
      {{"plain.kwm", "/LOOPSTART", "100"}, true},  // an edit in place
      {{"t.wav", "/LOOPEND", "100"}, true},        // an edit through the temporary file
      {{"t.wav", "l.wav!"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    const RunResult run = Kwm(dir, c.args);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find(notice) != std::string::npos, c.noticed) << run.out;
  }
  // The line comes last, after the summary.
  const RunResult run = Kwm(dir, {"t.wav", "l.wav!", "/LOOPSTART", "100", "/LOOPEND", "200"});
  EXPECT_EQ(run.out, Banner() + "\nWritten        300 samples\n               644 bytes\n" + notice);
}

TEST(KwmConvert, WidthRulesAndFormatReduction) {
  TempDir dir;
  // 8-bit samples become 16-bit two's complement words in SMP.
  WriteBytes(dir / "e.wav", WavFile(8, 1, 8000, {0x80, 0xFF, 0x00}));
  RunResult run = Kwm(dir, {"e.wav", "e.smp"});
  EXPECT_EQ(run.out, Banner() + "\nWritten          3 samples\n               337 bytes\n");
  Bytes smp = ReadBytes(dir / "E.SMP");
  ASSERT_EQ(smp.size(), 331u + 6);
  EXPECT_EQ(Bytes(smp.begin() + 116, smp.begin() + 122),
            (Bytes{0x00, 0x00, 0x00, 0x7F, 0x00, 0x80}));

  // /FORMAT 4 into SDS: 8-bit SDS samples (two groups each) with 4 significant bits.
  WriteBytes(dir / "a.wav", Wav16(Ramp(60)));
  run = Kwm(dir, {"a.wav", "b.sds", "/FORMAT", "4"});
  Bytes sds = ReadBytes(dir / "B.SDS");
  ASSERT_EQ(sds.size(), 21u + 2 * 127) << run.out;
  EXPECT_EQ(sds[6], 8);
  for (int i = 0; i < 60; ++i) {
    const unsigned char g1 = sds[21 + 5 + 2 * i], g2 = sds[21 + 5 + 2 * i + 1];
    EXPECT_EQ(g1 & 0x07, 0) << i;
    EXPECT_EQ(g2, 0) << i;
  }

  // 24-bit WAV samples keep every bit.
  Bytes data24 = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  WriteBytes(dir / "w24.wav", WavFile(24, 1, 48000, data24));
  run = Kwm(dir, {"w24.wav", "c24.wav"});
  EXPECT_EQ(ReadBytes(dir / "C24.WAV"), WavFile(24, 1, 48000, data24)) << run.out;
}

// An SDS dump states its length in 21 bits: a longer sample is refused rather than
// written as a file that reads back as a different, shorter sample.
TEST(KwmConvert, AnSdsDestinationHoldsAtMost21BitsOfSamples) {
  TempDir dir;
  WriteBytes(dir / "long.wav", WavFile(16, 1, 44100, {0, 0}, int64_t{2} << 21));
  RunResult run = Kwm(dir, {"long.wav", "long.sds"});
  EXPECT_EQ(run.out, Banner() + "Error: Illegal format (LONG.SDS).\n");
  EXPECT_EQ(run.exitCode, 2);
  // One sample fewer fits; the copy then stops at the short source's read error.
  WriteBytes(dir / "fits.wav", WavFile(16, 1, 44100, {0, 0}, (int64_t{2} << 21) - 2));
  run = Kwm(dir, {"fits.wav", "fits.sds"});
  EXPECT_NE(run.out.find("Can't read file (FITS.WAV)"), std::string::npos) << run.out;
}

// Every field of an SDS header must fit its 7-bit groups, in a conversion and in an
// in-place edit alike: a byte of 0x80 or more would break the dump for any reader.
TEST(KwmConvert, SdsFieldsBeyondTheirGroupsAreRefusedBeforeAnythingIsWritten) {
  const struct {
    std::vector<std::string> options;
    bool fits;
  } cases[] = {
      {{"/NUMBER", "16383"}, true},      {{"/NUMBER", "16384"}, false},
      {{"/LOOPSTART", "2097151"}, true}, {{"/LOOPSTART", "2097152"}, false},
      {{"/LOOPEND", "2097152"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    TempDir dir;
    WriteBytes(dir / "a.wav", Wav16(Ramp(41)));
    std::vector<std::string> convert = {"a.wav", "b.sds"};
    convert.insert(convert.end(), c.options.begin(), c.options.end());
    RunResult run = Kwm(dir, convert);
    EXPECT_EQ(run.exitCode, c.fits ? 0 : 2);
    EXPECT_EQ(Exists(dir / "B.SDS"), c.fits);
    if (!c.fits) {
      EXPECT_EQ(run.out, Banner() + "Error: Illegal format (B.SDS).\n");
    }

    const Bytes dump = SdsFile(16, 100, 3);
    WriteBytes(dir / "E.SDS", dump);
    std::vector<std::string> edit = {"e.sds"};
    edit.insert(edit.end(), c.options.begin(), c.options.end());
    run = Kwm(dir, edit);
    EXPECT_EQ(run.exitCode, c.fits ? 0 : 2);
    if (!c.fits) {
      EXPECT_EQ(ReadBytes(dir / "E.SDS"), dump);
    }
  }
  // A KWM file keeps its 16-bit number.
  TempDir dir;
  WriteBytes(dir / "a.wav", Wav16(Ramp(41)));
  EXPECT_EQ(Kwm(dir, {"a.wav", "b.kwm", "/NUMBER", "20000"}).exitCode, 0);
}

// A write that the disk refuses, at once or only when the buffer is flushed, is an error
// and never a summary.
TEST(KwmConvert, AFullDiskIsAWriteErrorNeverASuccess) {
  for (int samples : {41, 40000}) {
    for (const char* destination : {"OUT.KWM", "OUT.SDS"}) {
      TempDir dir;
      WriteBytes(dir / "a.wav", Wav16(Ramp(samples)));
      ASSERT_EQ(::symlink("/dev/full", (dir / destination).c_str()), 0);
      RunResult run = Kwm(dir, {"a.wav", std::string(destination) + "!"});
      EXPECT_EQ(run.out, Banner() + "\nError: Can't write file (" + destination + "). Disk full?\n")
          << samples;
      EXPECT_EQ(run.exitCode, 2);
    }
  }
}

TEST(KwmConvert, AbsolutePathsAreFileNames) {
  TempDir dir, elsewhere;
  WriteBytes(dir / "a.wav", Wav16(Ramp(41)));
  RunResult run = Kwm(elsewhere, {dir / "a.wav", dir / "b.sds"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "B.SDS").size(), 275u) << run.out;
}

}  // namespace
}  // namespace kwm::test
