// /AUTOLOOP, /CROSSFADE, /TRIM and /SEAM through the built kwm: sounds made in code, the
// results read back with the library's own readers and judged with the seam module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>

#include "dsp/loop_seam.hpp"
#include "dsp/sample_values.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "platform/files.hpp"
#include "tests/converter/fixtures.hpp"
#include "tests/support/loop_signals.hpp"

namespace kwm::test {
namespace {

// A file's header and its sample values, as read back.
struct SampleFile {
  SampleHeader header;
  std::vector<int32_t> values;  // in steps of the header's width
};

// Reads the header through the tag's format entry, then pulls header.length samples through
// FileSource in blocks of at most step samples. Each sample becomes a signed value at the header's
// bit width. A failed read only flags the test; the loop still goes on.
SampleFile ReadSamples(const std::string& path, const std::string& tag) {
  SampleFile result;
  platform::File file = platform::OpenForReading(path);
  SmpExtras extras;
  EXPECT_TRUE(file.IsOpen()) << path;
  EXPECT_EQ(FindFormat(tag)->readHeader(file, result.header, extras), kOk) << path;
  // An SDS file is read a data packet at a time.
  const uint16_t step = FindFormat(tag)->stepSamples(result.header, 1000);
  FileSource source(file, result.header, step);
  auto block = std::make_unique<SampleBlock>();
  for (int32_t left = result.header.length; left > 0;) {
    // The last block may be short: with 2500 samples and a step of 1000, the blocks are 1000, 1000
    // and 500.
    const auto n = static_cast<uint16_t>(std::min<int32_t>(left, step));
    EXPECT_EQ(source.Read(*block, n), kOk) << path;
    for (uint16_t i = 0; i < n; ++i) {
      result.values.push_back(dsp::SampleValue(*block, i, result.header.bits));
    }
    left -= n;
  }
  return result;
}

dsp::Seam SeamOfFile(const SampleFile& file) {
  // Judges the values as one channel against the header's loop points, with a window that
  // SeamHalfWindow derives from the rate.
  return dsp::SeamOf(View(file.values, 1), file.header.loopStart, file.header.loopEnd,
                     dsp::SeamHalfWindow(file.header.rate));
}

// A WAV file of the sound at its width (16 or 24 bits).
Bytes SoundWav(const Sound& sound) {
  const std::vector<int32_t> values = MakeSound(sound);
  Bytes data;
  // Above 16 bits each value takes 3 bytes. The unsigned cast keeps the two's complement low
  // bytes, so -1 is written as FF FF at 16 bits.
  const int bytes = sound.bits > 16 ? 3 : 2;
  for (int32_t v : values) PutLittleEndian(data, static_cast<uint32_t>(v), bytes);
  // The bit width passed is the byte count times 8.
  return WavFile(bytes * 8, static_cast<int>(sound.channels.size()), sound.rate, data);
}

// 1.5 seconds at 44100 Hz is 66150 samples, the length the refusal messages quote.
Sound ToneSound(uint8_t bits = 16) {
  Sound s;
  s.bits = bits;
  s.seconds = 1.5;
  return s;
}

Sound NoiseSound() {
  Sound s = ToneSound();
  // With the frequency at 0 only the noise at -12 dB is left, and the loop found in it gets a seam
  // low enough for the crossfade hint.
  s.channels[0].frequency = 0.0;
  s.channels[0].noiseDb = -12.0;
  return s;
}

struct FoundLine {
  bool present = false;
  int64_t start = 0;
  int64_t end = 0;
  std::string seam;
};

FoundLine LoopFoundLine(const std::string& out) {
  // Matches the summary line of /AUTOLOOP. The seam is either the word perfect or a figure with
  // one decimal followed by dB.
  static const std::regex line("Loop found   ([0-9]+) to ([0-9]+), seam (perfect|-?[0-9]+\\.[0-9] dB)\n");
  std::smatch m;
  FoundLine found;
  // Without a match, present stays false and the caller prints the whole output.
  if (!std::regex_search(out, m, line)) return found;
  return {true, std::stoll(m[1]), std::stoll(m[2]), m[3]};
}

class KwmLoops : public ::testing::Test {
 protected:
  // Every test starts with these two files; RefusalsWriteNothing checks that the directory still
  // holds only them.
  void SetUp() override {
    WriteBytes(dir / "my tone.wav", SoundWav(ToneSound()));
    WriteBytes(dir / "noise.wav", SoundWav(NoiseSound()));
  }
  TempDir dir;
};

TEST_F(KwmLoops, AutoloopSetsAForwardLoopThatDoesNotClickAndLeavesTheSamples) {
  for (const uint8_t bits : {uint8_t{16}, uint8_t{24}}) {
    // tone.wav is rewritten at the current width on each pass, so 16 and 24 bits go through the
    // same checks.
    WriteBytes(dir / "tone.wav", SoundWav(ToneSound(bits)));
    const RunResult run = Kwm(dir, {"tone.wav", "looped.wav!", "/AUTOLOOP"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const FoundLine found = LoopFoundLine(run.out);
    ASSERT_TRUE(found.present) << run.out;
    const SampleFile source = ReadSamples(dir / "tone.wav", "WAV");
    // The output is found under the upper-case name LOOPED.WAV.
    const SampleFile looped = ReadSamples(dir / "LOOPED.WAV", "WAV");
    EXPECT_EQ(looped.header.loopType, LoopForward);
    EXPECT_EQ(looped.header.loopStart, found.start);
    EXPECT_EQ(looped.header.loopEnd, found.end);
    EXPECT_GE(found.end - found.start + 1, 22050);  // 500 ms by default
    // /AUTOLOOP only sets loop points: the samples stay equal to the source's.
    EXPECT_EQ(looped.values, source.values);
    const dsp::Seam seam = SeamOfFile(looped);
    // The printed figure must match the one computed from the written file. A good loop is perfect
    // or reaches at least 60 dB, and no crossfade hint is printed.
    EXPECT_EQ(dsp::SeamText(seam), found.seam);
    EXPECT_TRUE(seam.perfect || seam.db >= 60.0) << found.seam;
    EXPECT_EQ(run.out.find("CROSSFADE"), std::string::npos) << run.out;

    // The display option shows the same figure.
    const RunResult shown = Kwm(dir, {"/SEAM", "looped.wav"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.out.find("     Loop seam: " + found.seam + "\n"), std::string::npos) << shown.out;
  }
}

TEST_F(KwmLoops, LoopPointsSetByHandGetTheSeamOfTheLoopWritten) {
  const RunResult found = Kwm(dir, {"my tone.wav", "found.kwm", "/AUTOLOOP"});
  const FoundLine loop = LoopFoundLine(found.out);
  ASSERT_TRUE(loop.present) << found.out;
  struct Case {
    int64_t start, end;
    bool hint;
  };
  // The loop found, then one that starts a few samples off the waveform's phase.
  for (const Case c : {Case{loop.start, loop.end, false}, Case{loop.start + 7, loop.end, true}}) {
    // Loop points given by hand make the summary print a seam line for the written SDS file.
    // Moving the start by 7 samples must drop the seam below 25 dB and bring the hint.
    const RunResult run = Kwm(dir, {"my tone.wav", "hand.sds!", "/LOOPSTART", std::to_string(c.start),
                                    "/LOOPEND", std::to_string(c.end), "/LOOPTYPE", "FWD"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const dsp::Seam seam = SeamOfFile(ReadSamples(dir / "HAND.SDS", "SDS"));
    EXPECT_NE(run.out.find("Loop seam    " + dsp::SeamText(seam) + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Seam below 25 dB") != std::string::npos, c.hint) << run.out;
  }
  // Without loop points set, no seam line: the loop is the file's own.
  const RunResult plain = Kwm(dir, {"found.kwm", "plain.wav"});
  EXPECT_EQ(plain.out.find("Loop seam"), std::string::npos) << plain.out;
}

TEST_F(KwmLoops, LoopPointsGivenBesideAutoloopBoundTheSearch) {
  // /AUTOLOOP 100 asks for at least 100 ms, which is 4410 samples at 44100 Hz; the given points
  // bound where the loop may lie.
  const RunResult run = Kwm(dir, {"my tone.wav", "part.kwm", "/AUTOLOOP", "100", "/LOOPSTART",
                                  "40000", "/LOOPEND", "50000"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const SampleFile part = ReadSamples(dir / "PART.KWM", "KWM");
  EXPECT_GE(part.header.loopStart, 40000);
  EXPECT_LE(part.header.loopEnd, 50000);
  EXPECT_GE(part.header.loopEnd - part.header.loopStart + 1, 4410);
}

TEST_F(KwmLoops, NoiseGetsItsLowSeamAndTheCrossfadeHint) {
  const RunResult run = Kwm(dir, {"noise.wav", "noise.kwm", "/AUTOLOOP"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const FoundLine found = LoopFoundLine(run.out);
  ASSERT_TRUE(found.present) << run.out;
  // The hint must follow straight after the found line.
  EXPECT_NE(run.out.find(", seam " + found.seam +
                         "\nSeam below 25 dB: /CROSSFADE ms blends the loop end into its start.\n"),
            std::string::npos)
      << run.out;
}

TEST_F(KwmLoops, CrossfadeBlendsTheLoopEndIntoItsStartAndNothingElse) {
  // /CROSSFADE 20 at 44100 Hz is 882 samples. This noise source reports equal power, while the
  // tone take further down reports linear.
  const RunResult run = Kwm(dir, {"noise.wav", "faded.wav", "/LOOPSTART", "10000", "/LOOPEND",
                                  "50000", "/LOOPTYPE", "FWD", "/CROSSFADE", "20"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Crossfade of 882 samples (equal power)\nLoop seam    "), std::string::npos)
      << run.out;
  const SampleFile source = ReadSamples(dir / "noise.wav", "WAV");
  const SampleFile faded = ReadSamples(dir / "FADED.WAV", "WAV");
  ASSERT_EQ(faded.values.size(), source.values.size());
  // The loop end now holds the sample just before the loop start, 9999, so playing from the end
  // back to the start continues the source.
  EXPECT_EQ(faded.values[50000], source.values[9999]);
  for (size_t i = 0; i < source.values.size(); ++i) {
    // Only the last 882 samples of the loop, 49119 to 50000, may differ.
    if (i > 50000 - 882 && i <= 50000) continue;
    ASSERT_EQ(faded.values[i], source.values[i]) << i;
  }
  // The WAV's bytes outside the fade are the source's, header aside.
  const Bytes a = ReadBytes(dir / "noise.wav");
  const Bytes b = ReadBytes(dir / "FADED.WAV");
  // After the 44-byte header, the 49119 untouched 16-bit samples before the fade must match byte
  // for byte.
  EXPECT_TRUE(std::equal(a.begin() + 44, a.begin() + 44 + 2 * (50000 - 882 + 1), b.begin() + 44));
}

TEST_F(KwmLoops, TrimKeepsARangeAndMovesTheLoop) {
  // Keeping 1000 to 60999 leaves 60000 samples and shifts the loop down by 1000, to 29000 through
  // 59000.
  RunResult run = Kwm(dir, {"my tone.wav", "cut.kwm", "/LOOPSTART", "30000", "/LOOPEND", "60000",
                            "/LOOPTYPE", "FWD", "/TRIM", "1000", "60999"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Trimmed to 60000 samples\nLoop seam    "), std::string::npos) << run.out;
  const SampleFile source = ReadSamples(dir / "my tone.wav", "WAV");
  SampleFile cut = ReadSamples(dir / "CUT.KWM", "KWM");
  EXPECT_EQ(cut.header.length, 60000);
  EXPECT_EQ(cut.header.loopStart, 29000);
  EXPECT_EQ(cut.header.loopEnd, 59000);
  EXPECT_TRUE(std::equal(cut.values.begin(), cut.values.end(), source.values.begin() + 1000));

  // /TRIM loop keeps from 0 up to the loop end at 59000, so 59001 samples: the first 59001 of the
  // cut file.
  run = Kwm(dir, {"cut.kwm", "short.kwm", "/TRIM", "loop"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Trimmed to 59001 samples\n"), std::string::npos) << run.out;
  const SampleFile shortened = ReadSamples(dir / "SHORT.KWM", "KWM");
  EXPECT_EQ(shortened.header.length, 59001);
  EXPECT_EQ(shortened.header.loopEnd, 59000);
  cut.values.resize(59001);
  EXPECT_EQ(shortened.values, cut.values);
}

TEST_F(KwmLoops, EditOfOneFileGoesThroughTheTemporaryFile) {
  // With no destination the source is edited in place; the listing shows that no temporary or
  // other file is left behind.
  const RunResult run = Kwm(dir, {"my tone.wav", "/AUTOLOOP", "/CROSSFADE", "5", "/TRIM", "LOOP"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"my tone.wav", "noise.wav"}));
  const SampleFile edited = ReadSamples(dir / "my tone.wav", "WAV");
  EXPECT_EQ(edited.header.loopType, LoopForward);
  // /TRIM LOOP makes the sample end at its loop end.
  EXPECT_EQ(edited.header.loopEnd, edited.header.length - 1);
  const dsp::Seam seam = SeamOfFile(edited);
  EXPECT_TRUE(seam.perfect || seam.db >= 60.0) << dsp::SeamText(seam);
}

// The README's example: a stereo 48 kHz take made ready for a 12-bit 32 kHz sampler.
TEST_F(KwmLoops, OneCommandPreparesATakeForASmallSampler) {
  Sound take = ToneSound(24);
  take.rate = 48000;
  // A copy of the channel at 0.4 of the level makes the take stereo for /MONO MIX.
  take.channels.push_back(take.channels[0]);
  take.channels[1].level = 0.4;
  WriteBytes(dir / "take.wav", SoundWav(take));
  const RunResult run =
      Kwm(dir, {"take.wav", "take.sds", "/MONO", "MIX", "/RATE", "32000", "/AUTOLOOP", "/CROSSFADE",
                "10", "/TRIM", "LOOP", "/NORMALIZE", "-1", "/FORMAT", "12", "/DITHER"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The summary lines must come in the order the steps run: resample, find, crossfade, trim, seam,
  // gain, dither. 10 ms at 32000 Hz is 320 samples.
  const std::regex lines(
      "bytes\nResampled to 32000 Hz\nLoop found   [0-9]+ to [0-9]+, seam [^\n]+\nCrossfade of 320 "
      "samples \\(linear\\)\nTrimmed to [0-9]+ samples\nLoop seam    [^\n]+\nGain of \\+[0-9.]+ "
      "dB\nDithered to 12 bits\n");
  EXPECT_TRUE(std::regex_search(run.out, lines)) << run.out;
  const SampleFile sds = ReadSamples(dir / "TAKE.SDS", "SDS");
  EXPECT_EQ(sds.header.rate, 32000);
  EXPECT_EQ(sds.header.bits, 12);
  EXPECT_EQ(sds.header.loopEnd, sds.header.length - 1);
  const dsp::Seam seam = SeamOfFile(sds);
  // After mixing, resampling and dithering to 12 bits, the bar is 45 dB rather than 60.
  EXPECT_TRUE(seam.perfect || seam.db >= 45.0) << dsp::SeamText(seam);
  // The summary judges the loop as written: dithered to 12 bits, as the display does.
  EXPECT_NE(run.out.find("Loop seam    " + dsp::SeamText(seam) + "\n"), std::string::npos) << run.out;
  const RunResult shown = Kwm(dir, {"/SEAM", "take.sds"});
  EXPECT_NE(shown.out.find("     Loop seam: " + dsp::SeamText(seam) + "\n"), std::string::npos)
      << shown.out;
}

TEST_F(KwmLoops, SeamDisplayJudgesEveryChannelAndSaysWhenThereIsNoLoop) {
  // noise.wav has no loop, and the display says so.
  RunResult run = Kwm(dir, {"/SEAM", "noise.wav"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("     Loop seam: no loop\n"), std::string::npos) << run.out;

  // Stereo: the left channel repeats exactly over the loop, the right one is scaled to
  // 0.9 of itself there: the right one's 20 dB count.
  const int32_t kPart = 4000;
  Bytes data;
  // Frames go left then right. Both halves hold the same 4000-sample sine on the left, while the
  // right channel is scaled by 0.9 from sample 4000 on.
  for (int32_t n = 0; n < 2 * kPart; ++n) {
    const double v = 10000.0 * std::sin(0.05 * (n % kPart));
    PutLittleEndian(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v))), 2);
    PutLittleEndian(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(n < kPart ? v : 0.9 * v))), 2);
  }
  // A smpl chunk after the data: one forward loop from 1000 to 4999.
  Bytes wav = WavFile(16, 2, 44100, data);
  PutText(wav, "smpl");
  // A chunk size of 60 covers the fifteen 4-byte fields that follow.
  PutLittleEndian(wav, 60, 4);
  for (const uint32_t field : {0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 1000u, 4999u, 0u, 0u}) {
    PutLittleEndian(wav, field, 4);
  }
  // Appending the chunk grows the file, so the RIFF size at bytes 4 to 7 is rewritten,
  // little-endian, as the file size minus 8.
  const auto riff = static_cast<uint32_t>(wav.size() - 8);
  for (int i = 0; i < 4; ++i) wav[4 + static_cast<size_t>(i)] = static_cast<unsigned char>(riff >> (8 * i));
  WriteBytes(dir / "two.wav", wav);
  run = Kwm(dir, {"/SEAM", "two.wav"});
  EXPECT_NE(run.out.find("     Loop seam: 20.0 dB\n"), std::string::npos) << run.out;
  // Each channel alone: the left one repeats exactly.
  run = Kwm(dir, {"two.wav", "left.kwm", "/MONO", "LEFT"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The left channel alone repeats exactly, so its seam is perfect.
  EXPECT_NE(Kwm(dir, {"/SEAM", "left.kwm"}).out.find("     Loop seam: perfect\n"), std::string::npos);
}

TEST_F(KwmLoops, RefusalsWriteNothing) {
  // Each refusal exits with status 2 and prints its message. A 10 ms crossfade is 441 samples, so
  // a loop starting at 100 is refused. /AUTOLOOP 2000 ms needs 88200 samples against 66150. The
  // default 500 ms needs 22050 samples, more than 1000 to 2000 can hold.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"/CROSSFADE", "10"}, "/CROSSFADE needs a loop: the sample has none."},
      {{"/LOOPSTART", "1000", "/LOOPEND", "9000", "/LOOPTYPE", "ALT", "/CROSSFADE", "10"},
       "/CROSSFADE needs a forward loop, not an alternating one."},
      {{"/LOOPSTART", "100", "/LOOPEND", "9000", "/LOOPTYPE", "FWD", "/CROSSFADE", "10"},
       "The loop starts at 100, before the 441 samples of the crossfade."},
      {{"/TRIM", "500", "400"}, "The range to keep is reversed (500 to 400)."},
      {{"/TRIM", "0", "66150"}, "The range to keep (0 to 66150) lies outside the sample (0 to 66149)."},
      {{"/LOOPSTART", "100", "/LOOPEND", "9000", "/LOOPTYPE", "FWD", "/TRIM", "200", "60000"},
       "The loop (100 to 9000) does not lie inside the range to keep."},
      {{"/TRIM", "LOOP"}, "/TRIM LOOP needs a loop: the sample has none."},
      {{"/AUTOLOOP", "2000"}, "The loop of /AUTOLOOP (88200 samples) is longer than the sample (66150 samples)."},
      {{"/AUTOLOOP", "/LOOPTYPE", "ALT"}, "/AUTOLOOP finds a forward loop: leave out /LOOPTYPE or give FWD."},
      {{"/AUTOLOOP", "/LOOPSTART", "1000", "/LOOPEND", "2000"}, "No loop of 22050 samples fits between 1000 and 2000."},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> arguments = {"noise.wav", "out.wav"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult run = Kwm(dir, arguments);
    EXPECT_EQ(run.exitCode, 2) << options[0];
    EXPECT_NE(run.out.find("Error: " + message + "\n"), std::string::npos) << run.out;
  }
  // Values the command line refuses.
  const std::vector<std::pair<std::vector<std::string>, std::string>> values = {
      {{"/AUTOLOOP", "1"}, "Value in option /AUTOLOOP must be in range 2 to 3600000 ms."},
      {{"/CROSSFADE"}, "Missing value in option /CROSSFADE."},
      {{"/CROSSFADE", "soft"}, "Value in option /CROSSFADE must be a number of ms."},
      {{"/TRIM", "5"}, "Missing value in option /TRIM."},
      {{"/TRIM", "5", "x"}, "Value in option /TRIM must be a number."},
      {{"/TRIM", "end"}, "Value in option /TRIM must be a number."},
  };
  for (const auto& [options, message] : values) {
    std::vector<std::string> arguments = {"noise.wav", "out.wav"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult run = Kwm(dir, arguments);
    EXPECT_EQ(run.exitCode, 2) << options[0];
    // A value the command line refuses prints the error line and nothing else.
    EXPECT_EQ(run.out, "Error: " + message + "\n");
  }
  // No refusal may leave an output file behind.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"my tone.wav", "noise.wav"}));
}

}  // namespace
}  // namespace kwm::test
