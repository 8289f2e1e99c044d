// The WAV, AIFF and AIFF-C files SoX, ffmpeg and libsndfile write (24-bit, float, several
// channels, extensible format chunks, extra chunks) converted by the built kwm: what kwm
// writes decodes, in every peer that is installed, to exactly the samples the peer
// decodes from its own file; loops kwm writes are what libsndfile reads, names what
// ffprobe and libsndfile read as titles. A test skips itself without the peer that
// writes its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "tests/support/format_fixture.hpp"
#include "tests/interop/peers.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

using test::FindTool;
using test::Raw32;
using test::RunTool;

using test::Bytes;
using test::TempDir;

// kwm's conversion; its messages must not hold an error.
void Kwm(const std::vector<std::string>& args, const std::string& dir) {
  test::RunOptions options;
  options.directory = dir;
  test::RunResult r = test::RunProgram("kwm", args, options);
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
}

// kwm's output for a run that must succeed.
std::string KwmOutput(const std::vector<std::string>& args, const std::string& dir) {
  test::RunOptions options;
  options.directory = dir;
  test::RunResult r = test::RunProgram("kwm", args, options);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  return r.out;
}

// A file's samples as one decoder decodes them to signed 32-bit values.
struct Decoder {
  const char* tool;
  std::vector<std::string> (*args)(const std::string& file, const std::string& raw);
};

const Decoder kDecoders[] = {
    {"sox",
     [](const std::string& f, const std::string& raw) {
       return std::vector<std::string>{"-D", "-V1", f, "-t", "raw", "-e", "signed-integer", "-b",
                                       "32", "-L", raw};
     }},
    {"sndfile-convert",
     [](const std::string& f, const std::string& raw) {
       return std::vector<std::string>{"-pcm32", "-endian=little", f, raw};
     }},
    {"ffmpeg",
     [](const std::string& f, const std::string& raw) {
       return std::vector<std::string>{"-v", "error", "-y", "-i", f, "-f", "s32le", raw};
     }},
};

std::vector<int32_t> Decoded(const Decoder& decoder, const std::string& dir, const std::string& file) {
  const std::string tool = FindTool(decoder.tool);
  const std::string raw = file + "." + decoder.tool + ".raw";
  ::unlink((dir + "/" + raw).c_str());
  const ::testing::AssertionResult ran = RunTool(tool, decoder.args(file, raw), dir);
  EXPECT_TRUE(ran);
  if (!ran) return {};
  return Raw32(dir + "/" + raw);
}

// The 24-bit integers kwm makes of float samples, left-justified as 32-bit values.
std::vector<int32_t> FloatsAs24(const std::string& dir, const std::string& file) {
  const std::string sox = FindTool("sox");
  EXPECT_TRUE(RunTool(
      sox, {"-D", "-V1", file, "-t", "raw", "-e", "floating-point", "-b", "64", "-L", "f.raw"},
      dir));
  Bytes bytes = test::ReadBytes(dir + "/f.raw");
  std::vector<int32_t> out;
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    double x;
    std::memcpy(&x, bytes.data() + at, 8);
    double v = std::nearbyint(x * 8388608.0);
    v = std::fmin(std::fmax(v, -8388608.0), 8388607.0);
    out.push_back(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) << 8));
  }
  return out;
}

struct PeerFile {
  const char* what;
  const char* tool;
  const char* name;  // the file the peer writes
  std::vector<std::string> args;  // the peer's arguments; SRC.WAV is the source
  bool isFloat;
};

// Every peer writes from the same 24-bit mono source.
const std::vector<PeerFile>& PeerFiles() {
  static const std::vector<PeerFile> files = {
      {"sox 8-bit WAV", "sox", "S8.WAV", {"-D", "SRC.WAV", "-b", "8", "S8.WAV"}, false},
      {"sox 16-bit WAV", "sox", "S16.WAV", {"-D", "SRC.WAV", "-b", "16", "S16.WAV"}, false},
      {"sox 24-bit extensible WAV", "sox", "S24.WAV", {"SRC.WAV", "-b", "24", "S24.WAV"}, false},
      {"sox 32-bit WAV", "sox", "S32.WAV", {"SRC.WAV", "-b", "32", "S32.WAV"}, false},
      {"sox float WAV", "sox", "SF.WAV", {"SRC.WAV", "-e", "floating-point", "-b", "32", "SF.WAV"},
       true},
      {"sox double WAV", "sox", "SD.WAV", {"SRC.WAV", "-e", "floating-point", "-b", "64", "SD.WAV"},
       true},
      {"sox 16-bit AIFF", "sox", "S16.AIFF", {"-D", "SRC.WAV", "-b", "16", "S16.AIFF"}, false},
      {"sox 24-bit AIFF", "sox", "S24.AIF", {"SRC.WAV", "-b", "24", "-t", "aiff", "S24.AIF"}, false},
      {"sox float AIFF-C", "sox", "SF.AIFC",
       {"SRC.WAV", "-e", "floating-point", "-b", "32", "SF.AIFC"}, true},
      {"ffmpeg 16-bit WAV", "ffmpeg", "F16.WAV",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_s16le", "F16.WAV"}, false},
      {"ffmpeg 24-bit WAV", "ffmpeg", "F24.WAV",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_s24le", "F24.WAV"}, false},
      {"ffmpeg 32-bit WAV", "ffmpeg", "F32.WAV",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_s32le", "F32.WAV"}, false},
      {"ffmpeg 8-bit WAV", "ffmpeg", "F8.WAV",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_u8", "F8.WAV"}, false},
      {"ffmpeg float WAV", "ffmpeg", "FF.WAV",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_f32le", "FF.WAV"}, true},
      {"ffmpeg 24-bit AIFF", "ffmpeg", "F24.AIFF",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_s24be", "F24.AIFF"}, false},
      {"ffmpeg little-endian AIFF-C (sowt)", "ffmpeg", "FS.AIFC",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_s16le", "-f", "aiff", "FS.AIFC"}, false},
      {"ffmpeg float AIFF-C", "ffmpeg", "FF.AIFC",
       {"-v", "error", "-i", "SRC.WAV", "-c:a", "pcm_f32be", "-f", "aiff", "FF.AIFC"}, true},
      {"sox 8-bit AIFF", "sox", "S8.AIFF", {"-D", "SRC.WAV", "-b", "8", "S8.AIFF"}, false},
      {"sox 32-bit AIFF", "sox", "S32.AIFF", {"SRC.WAV", "-b", "32", "S32.AIFF"}, false},
      {"sndfile 8-bit WAV", "sndfile-convert", "L8.WAV", {"-pcmu8", "SRC.WAV", "L8.WAV"}, false},
      {"sndfile 16-bit WAV", "sndfile-convert", "L16.WAV", {"-pcm16", "SRC.WAV", "L16.WAV"}, false},
      {"sndfile 24-bit WAV", "sndfile-convert", "L24.WAV", {"-pcm24", "SRC.WAV", "L24.WAV"}, false},
      {"sndfile 32-bit WAV", "sndfile-convert", "L32.WAV", {"-pcm32", "SRC.WAV", "L32.WAV"}, false},
      {"sndfile float WAV", "sndfile-convert", "LF.WAV", {"-float32", "SRC.WAV", "LF.WAV"}, true},
      {"sndfile double WAV", "sndfile-convert", "LD.WAV", {"-float64", "SRC.WAV", "LD.WAV"}, true},
      {"sndfile 24-bit AIFF", "sndfile-convert", "L24.AIFF", {"-pcm24", "SRC.WAV", "L24.AIFF"},
       false},
      {"sndfile 16-bit AIFF-C", "sndfile-convert", "L16.AIFC", {"-pcm16", "SRC.WAV", "L16.AIFC"},
       false},
  };
  return files;
}

class PeerFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    sox_ = FindTool("sox");
    if (sox_.empty()) GTEST_SKIP() << "sox is not installed";
    // A reproducible 24-bit source that uses every bit and both extremes.
    ASSERT_TRUE(RunTool(sox_, {"-R", "-n", "-r", "44100", "-b", "24", "-c", "1", "SRC.WAV", "synth",
                           "0.05", "whitenoise", "vol", "1.5"},
                    dir_.path()));
  }
  std::string sox_;
  TempDir dir_;
};

TEST_F(PeerFormats, KwmReadsWhatEachPeerWritesAndEveryPeerReadsWhatKwmWrites) {
  for (const PeerFile& peer : PeerFiles()) {
    SCOPED_TRACE(peer.what);
    const std::string tool = FindTool(peer.tool);
    if (tool.empty()) continue;
    ASSERT_TRUE(RunTool(tool, peer.args, dir_.path()));
    const std::vector<int32_t> expected =
        peer.isFloat ? FloatsAs24(dir_.path(), peer.name) : Decoded(kDecoders[0], dir_.path(), peer.name);
    ASSERT_FALSE(expected.empty());
    for (const char* destination : {"OUT.WAV!", "OUT.AIFF!"}) {
      Kwm({peer.name, destination}, dir_.path());
      const std::string written(destination, std::strlen(destination) - 1);
      for (const Decoder& decoder : kDecoders) {
        if (FindTool(decoder.tool).empty()) continue;
        EXPECT_EQ(Decoded(decoder, dir_.path(), written), expected)
            << written << " decoded by " << decoder.tool;
      }
    }
  }
}

// The RMS amplitude (full scale 1) SoX's stat effect measures of a file.
double SoxRms(const std::string& sox, const std::string& dir, const std::string& file) {
  test::RunOptions options;
  options.directory = dir;
  const test::RunResult r = test::RunProgram(sox, {"-V1", file, "-n", "stat"}, options);
  const std::string key = "RMS     amplitude:";
  const size_t at = r.err.find(key);
  EXPECT_NE(at, std::string::npos) << r.err;
  return at == std::string::npos ? 0.0 : std::stod(r.err.substr(at + key.size()));
}

// A second of a 1 kHz tone at 48 kHz resampled to 32 kHz: SoX reads every result at the
// new rate and length, at the tone's level.
TEST_F(PeerFormats, SoxReadsAResampledToneAtItsLevel) {
  ASSERT_TRUE(RunTool(sox_, {"-R", "-n", "-r", "48000", "-b", "16", "-c", "1", "TONE.WAV", "synth",
                             "1", "sine", "1000", "vol", "0.5"},
                      dir_.path()));
  const double toneDb = 20.0 * std::log10(0.5 / std::sqrt(2.0));
  for (const char* destination : {"SLOW.WAV", "SLOW.AIFF"}) {
    SCOPED_TRACE(destination);
    Kwm({"TONE.WAV", destination, "/RATE", "32000"}, dir_.path());
    test::RunOptions options;
    options.directory = dir_.path();
    EXPECT_EQ(test::RunProgram(sox_, {"--i", "-r", destination}, options).out, "32000\n");
    EXPECT_EQ(Decoded(kDecoders[0], dir_.path(), destination).size(), 32000u);
    EXPECT_NEAR(20.0 * std::log10(SoxRms(sox_, dir_.path(), destination)), toneDb, 0.1);
  }
}

TEST_F(PeerFormats, OneChannelOrTheMixOfAStereoFile) {
  ASSERT_TRUE(RunTool(sox_, {"-R", "-n", "-r", "44100", "-b", "16", "-c", "2", "ST.WAV", "synth", "0.02",
                         "whitenoise", "vol", "1.5"},
                  dir_.path()));
  ASSERT_TRUE(RunTool(sox_, {"-D", "ST.WAV", "-c", "1", "L.WAV", "remix", "1"}, dir_.path()));
  ASSERT_TRUE(RunTool(sox_, {"-D", "ST.WAV", "-c", "1", "R.WAV", "remix", "2"}, dir_.path()));
  const std::vector<int32_t> left = Decoded(kDecoders[0], dir_.path(), "L.WAV");
  const std::vector<int32_t> right = Decoded(kDecoders[0], dir_.path(), "R.WAV");
  ASSERT_EQ(left.size(), right.size());
  std::vector<int32_t> mix;
  for (size_t i = 0; i < left.size(); ++i) {
    const int64_t sum = int64_t{left[i] >> 16} + (right[i] >> 16);
    mix.push_back(static_cast<int32_t>(static_cast<uint32_t>(std::floor((sum + 1) / 2.0)) << 16));
  }
  const struct {
    const char* choice;
    std::vector<int32_t> expected;
  } cases[] = {{"LEFT", left}, {"1", left}, {"RIGHT", right}, {"2", right}, {"MIX", mix}};
  for (const auto& c : cases) {
    Kwm({"ST.WAV", "OUT.WAV!", "/MONO", c.choice}, dir_.path());
    EXPECT_EQ(Decoded(kDecoders[0], dir_.path(), "OUT.WAV"), c.expected) << c.choice;
  }
}

TEST_F(PeerFormats, LoopsKwmWritesAreTheLoopsLibsndfileReads) {
  const std::string info = FindTool("sndfile-info");
  if (info.empty()) GTEST_SKIP() << "sndfile-info is not installed";
  Kwm({"SRC.WAV", "LOOP.KWM", "/LOOPSTART", "100", "/LOOPEND", "1000", "/LOOPTYPE", "ALT"},
      dir_.path());
  // SDS, KWM or SMP to WAV and AIFF; WAV back to KWM keeps it.
  Kwm({"LOOP.KWM", "LOOP.WAV"}, dir_.path());
  Kwm({"LOOP.KWM", "LOOP.AIFF"}, dir_.path());
  Kwm({"LOOP.WAV", "BACK.KWM"}, dir_.path());
  for (const char* file : {"LOOP.WAV", "LOOP.AIFF"}) {
    test::RunOptions options;
    options.directory = dir_.path();
    test::RunResult r = test::RunProgram(info, {"--instrument", file}, options);
    // libsndfile states a loop's end one past its last frame.
    EXPECT_NE(r.out.find("Start :    100   End :   1001"), std::string::npos) << file << r.out;
  }
  test::RunOptions options;
  options.directory = dir_.path();
  test::RunResult shown = test::RunProgram("kwm", {"-D", "BACK.KWM"}, options);
  EXPECT_NE(shown.out.find("Loop end: \xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7" "1000"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("Alternating"), std::string::npos) << shown.out;
}

// The output of a program run in dir.
std::string OutputOf(const std::string& tool, const std::vector<std::string>& args,
                     const std::string& dir) {
  test::RunOptions options;
  options.directory = dir;
  return test::RunProgram(tool, args, options).out;
}

// Names both ways: ffprobe and libsndfile read the name kwm writes into a WAV (LIST INFO
// chunk, INAM) or an AIFF file (NAME chunk) as the title, and every peer still decodes
// those files to their samples; the titles ffmpeg (before the data) and libsndfile
// (after the data) write are the names kwm reads.
TEST_F(PeerFormats, NamesKwmWritesArePeersTitlesAndTheirsAreKwmNames) {
  const std::string dir = dir_.path();
  const std::string ffprobe = FindTool("ffprobe");
  const std::string metadataGet = FindTool("sndfile-metadata-get");
  const std::vector<int32_t> expected = Decoded(kDecoders[0], dir, "SRC.WAV");
  ASSERT_FALSE(expected.empty());
  Kwm({"SRC.WAV", "NAMED.KWM"}, dir);
  // An even name (the INAM entry's pad byte) and an odd one (the NAME chunk's).
  for (const std::string name : {"Piano C3", "Odd"}) {
    Kwm({"NAMED.KWM", "/NAME", "'" + name + "'"}, dir);
    for (const std::string written : {"NAMED.WAV", "NAMED.AIFF"}) {
      SCOPED_TRACE(written + " named " + name);
      Kwm({"NAMED.KWM", written + "!"}, dir);
      if (!ffprobe.empty()) {
        EXPECT_EQ(OutputOf(ffprobe, {"-v", "error", "-show_entries", "format_tags=title", "-of",
                                     "default=noprint_wrappers=1:nokey=1", written},
                           dir),
                  name + "\n");
      }
      if (!metadataGet.empty()) {
        EXPECT_NE(OutputOf(metadataGet, {"--str-title", written}, dir).find(": " + name + "\n"),
                  std::string::npos);
      }
      for (const Decoder& decoder : kDecoders) {
        if (FindTool(decoder.tool).empty()) continue;
        EXPECT_EQ(Decoded(decoder, dir, written), expected) << "decoded by " << decoder.tool;
      }
    }
  }

  const struct {
    const char* tool;
    std::vector<std::string> args;
    const char* file;
    const char* name;
  } peers[] = {
      {"ffmpeg", {"-v", "error", "-y", "-i", "SRC.WAV", "-metadata", "title=Grand Piano", "FT.WAV"},
       "FT.WAV", "Grand Piano"},
      {"ffmpeg", {"-v", "error", "-y", "-i", "SRC.WAV", "-metadata", "title=Grand Piano", "FT.AIFF"},
       "FT.AIFF", "Grand Piano"},
      {"sndfile-metadata-set", {"--str-title", "Lib Name", "SRC.WAV", "LT.WAV"}, "LT.WAV",
       "Lib Name"},
  };
  for (const auto& peer : peers) {
    SCOPED_TRACE(peer.file);
    const std::string tool = FindTool(peer.tool);
    if (tool.empty()) continue;
    ASSERT_TRUE(RunTool(tool, peer.args, dir));
    const std::string line = std::string("   Sample name: ") + peer.name + "\n";
    EXPECT_NE(OutputOf("kwm", {"-D", peer.file}, dir).find(line), std::string::npos);
    Kwm({peer.file, "BACK.KWM!"}, dir);
    EXPECT_NE(OutputOf("kwm", {"-D", "BACK.KWM"}, dir).find(line), std::string::npos);
    Kwm({peer.file, "BACK.WAV!"}, dir);
    EXPECT_EQ(Decoded(kDecoders[0], dir, "BACK.WAV"), Decoded(kDecoders[0], dir, peer.file));
  }
}

// FLAC both ways at 8, 16 and 24 bits: what kwm writes, the flac command and SoX decode
// to the source's samples; what they write, kwm reads to the same samples.
TEST_F(PeerFormats, FlacFilesKwmWritesAndFlacFilesTheFlacCommandAndSoxWrite) {
  const std::string flac = FindTool("flac");
  if (flac.empty()) GTEST_SKIP() << "the flac command is not installed";
  const std::string dir = dir_.path();
  // The samples of a FLAC file as the flac command decodes them.
  const auto flacDecoded = [&](const std::string& file) {
    EXPECT_TRUE(RunTool(flac, {"-d", "-s", "-f", file, "-o", "D.WAV"}, dir));
    return Decoded(kDecoders[0], dir, "D.WAV");
  };
  for (const char* bits : {"8", "16", "24"}) {
    SCOPED_TRACE(std::string(bits) + " bits");
    ASSERT_TRUE(RunTool(sox_, {"-D", "SRC.WAV", "-b", bits, "IN.WAV"}, dir));
    const std::vector<int32_t> expected = Decoded(kDecoders[0], dir, "IN.WAV");
    Kwm({"IN.WAV", "OUT.FLAC!"}, dir);
    EXPECT_EQ(flacDecoded("OUT.FLAC"), expected) << "decoded by flac";
    EXPECT_EQ(Decoded(kDecoders[0], dir, "OUT.FLAC"), expected) << "decoded by sox";
    ASSERT_TRUE(RunTool(flac, {"-s", "-f", "IN.WAV", "-o", "BYFLAC.FLAC"}, dir));
    ASSERT_TRUE(RunTool(sox_, {"-D", "IN.WAV", "BYSOX.FLAC"}, dir));
    // The header shows the note each file holds: none from flac, SoX's own comment.
    const struct {
      const char* written;
      const char* note;
    } peers[] = {{"BYFLAC.FLAC", ""}, {"BYSOX.FLAC", "Processed by SoX"}};
    for (const auto& [written, note] : peers) {
      Kwm({written, "BACK.WAV!"}, dir);
      EXPECT_EQ(Decoded(kDecoders[0], dir, "BACK.WAV"), expected) << written << " read by kwm";
      const std::string shown = KwmOutput({"-D", written}, dir);
      EXPECT_NE(shown.find("          Note: " + std::string(note) + "\n"), std::string::npos)
          << shown;
    }
  }
  // Empty samples both ways: kwm's empty FLAC decodes to nothing in the flac command, and
  // the flac command's (from empty raw input: it refuses an empty WAV) reads as empty.
  ASSERT_TRUE(RunTool(sox_, {"-n", "-r", "44100", "-b", "16", "-c", "1", "Z.WAV", "trim", "0", "0"},
                      dir));
  Kwm({"Z.WAV", "Z.FLAC!"}, dir);
  EXPECT_TRUE(flacDecoded("Z.FLAC").empty());
  test::WriteBytes(dir + "/Z.RAW", {});
  ASSERT_TRUE(RunTool(flac, {"-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                             "--channels=1", "--bps=16", "--sample-rate=44100", "-o", "ZF.FLAC",
                             "Z.RAW"},
                      dir));
  Kwm({"ZF.FLAC", "BACK.WAV!"}, dir);
  EXPECT_EQ(test::ReadBytes(dir + "/BACK.WAV").size(), 44u);
  // A stereo FLAC the flac command wrote, one channel taken by /MONO, and that channel
  // written as FLAC by kwm.
  ASSERT_TRUE(RunTool(sox_, {"-R", "-n", "-r", "44100", "-b", "16", "-c", "2", "ST.WAV", "synth",
                             "0.02", "whitenoise", "vol", "1.5"},
                      dir));
  ASSERT_TRUE(RunTool(sox_, {"-D", "ST.WAV", "-c", "1", "R.WAV", "remix", "2"}, dir));
  const std::vector<int32_t> right = Decoded(kDecoders[0], dir, "R.WAV");
  ASSERT_TRUE(RunTool(flac, {"-s", "-f", "ST.WAV", "-o", "ST.FLAC"}, dir));
  Kwm({"ST.FLAC", "OUT.WAV!", "/MONO", "RIGHT"}, dir);
  EXPECT_EQ(Decoded(kDecoders[0], dir, "OUT.WAV"), right);
  Kwm({"ST.WAV", "OUT.FLAC!", "/MONO", "2"}, dir);
  EXPECT_EQ(flacDecoded("OUT.FLAC"), right);
}

}  // namespace
}  // namespace kwm
