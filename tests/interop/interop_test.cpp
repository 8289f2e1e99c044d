// Files written by the library are read by libsndfile and SoX to the same sample values,
// and files those tools write are read by the library. Each test is skipped when its
// tool is not installed.
#include <gtest/gtest.h>

#include "tests/support/format_fixture.hpp"
#include "tests/support/library_files.hpp"
#include "tests/interop/peers.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

using test::FindTool;
using test::Raw32;
using test::RunTool;

using test::ReadSampleFile;
using test::SignalOf;
using test::TempDir;
using test::WordOf;
using test::WriteSampleFile;

// Declares `variable` as the path of the program, or skips the test without it.
#define REQUIRE_TOOL(variable, program)           \
  const std::string variable = FindTool(program); \
  if (variable.empty()) GTEST_SKIP() << program << " is not installed"

std::vector<int32_t> DecodedBySox(const std::string& sox, const std::string& file,
                                  const std::string& raw) {
  EXPECT_TRUE(
      RunTool(sox, {"-V1", file, "-t", "raw", "-e", "signed-integer", "-b", "32", "-L", raw}));
  return Raw32(raw);
}

std::vector<int32_t> DecodedByLibsndfile(const std::string& convert, const std::string& file,
                                         const std::string& raw) {
  EXPECT_TRUE(RunTool(convert, {"-pcm32", "-endian=little", file, raw}));
  return Raw32(raw);
}

// A test signal: both extremes, silence, then a reproducible mix over the whole range;
// at 8 bits or fewer only the top byte.
std::vector<int16_t> TestSignal(size_t n, uint8_t bits) {
  std::vector<int16_t> signal;
  uint32_t state = 12345;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    int16_t s = i == 0 ? -32768 : i == 1 ? 32767 : i == 2 ? 0 : static_cast<int16_t>(state >> 16);
    if (bits <= 8) s = static_cast<int16_t>(s & 0xFF00);
    signal.push_back(s);
  }
  return signal;
}

SampleHeader Sample(uint8_t bits, size_t length) {
  SampleHeader header;
  header.bits = bits;
  header.rate = 22050;
  header.length = static_cast<int32_t>(length);
  header.loopStart = 0;
  header.loopEnd = header.length - 1;
  header.loopType = LoopOff;
  return header;
}

// Writes the signal as a file of the path's format with the library.
void WriteSignal(const std::string& path, uint8_t bits, const std::vector<int16_t>& signal) {
  const FormatTag tag = test::TagOfPath(path);
  std::vector<uint16_t> words;
  for (int16_t s : signal) words.push_back(WordOf(s, tag, bits));
  ASSERT_EQ(WriteSampleFile(path, Sample(bits, signal.size()), words), kOk) << path;
}

// Reads a file with the library and gives its samples as signed 16-bit values.
std::vector<int16_t> ReadSignal(const std::string& path, SampleHeader& header) {
  std::vector<uint16_t> words;
  EXPECT_EQ(ReadSampleFile(path, header, words), kOk) << path;
  std::vector<int16_t> signal;
  for (uint16_t w : words) signal.push_back(SignalOf(w, test::TagOfPath(path), header.bits));
  return signal;
}

// The 16 bits the library carries of each value a tool decoded.
std::vector<int16_t> Top16(const std::vector<int32_t>& values) {
  std::vector<int16_t> top;
  for (int32_t v : values) top.push_back(static_cast<int16_t>(v >> 16));
  return top;
}

// The values a tool decodes to 32 bits from samples that carry 16.
std::vector<int32_t> Widened(const std::vector<int16_t>& signal) {
  std::vector<int32_t> wide;
  for (int16_t s : signal)
    wide.push_back(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(s)) << 16));
  return wide;
}

// Keeps the first n values.
template <class T>
std::vector<T> First(std::vector<T> values, size_t n) {
  if (values.size() > n) values.resize(n);
  return values;
}

std::vector<int16_t> TopByte(std::vector<int16_t> signal) {
  for (int16_t& s : signal) s = static_cast<int16_t>(s & 0xFF00);
  return signal;
}

// Of 370 samples, 360 fill whole packets at 8, 16 and 24 bits (6, 9 and 12 packets of 60,
// 40 and 30 samples) and 10 are left for a last, partly filled one.
constexpr size_t kLength = 370;
constexpr size_t kWholePackets = 360;

TEST(Interop, SdsWrittenByUsIsReadByLibsndfile) {
  REQUIRE_TOOL(convert, "sndfile-convert");
  REQUIRE_TOOL(info, "sndfile-info");
  TempDir dir;
  for (uint8_t bits : {8, 16, 24}) {
    SCOPED_TRACE(int(bits));
    std::vector<int16_t> signal = TestSignal(kLength, bits);
    WriteSignal(dir / "SOURCE.WAV", bits, signal);
    ASSERT_EQ(test::ConvertWithLibrary(dir / "SOURCE.WAV", dir / "DUMP.SDS"), kOk);
    std::vector<int32_t> decoded = DecodedByLibsndfile(convert, dir / "DUMP.SDS", dir / "out.raw");
    EXPECT_EQ(decoded.size(), kLength);
    EXPECT_NE(test::RunProgram(info, {dir / "DUMP.SDS"}).out.find("Sample Rate : 22050"),
              std::string::npos);
    // libsndfile 1.2 reads the samples of a partly filled last packet as zeros, so only
    // the whole packets are compared.
    EXPECT_EQ(First(decoded, kWholePackets), First(Widened(signal), kWholePackets));
  }
}

TEST(Interop, SdsWrittenByLibsndfileIsReadByUs) {
  REQUIRE_TOOL(convert, "sndfile-convert");
  TempDir dir;
  const std::vector<int16_t> signal = TestSignal(kLength, 16);
  WriteSignal(dir / "source.wav", 16, signal);
  for (auto [encoding, bits] :
       {std::pair<const char*, uint8_t>{"-pcms8", 8}, {"-pcm16", 16}, {"-pcm24", 24}}) {
    SCOPED_TRACE(encoding);
    ASSERT_TRUE(RunTool(convert, {encoding, dir / "source.wav", dir / "peer.sds"}));
    SampleHeader header;
    std::vector<int16_t> read = ReadSignal(dir / "peer.sds", header);
    EXPECT_EQ(header.bits, bits);
    EXPECT_EQ(header.rate, 22050);
    EXPECT_EQ(header.length, static_cast<int32_t>(kLength));
    // libsndfile 1.2 writes the samples of a partly filled last 8-bit packet as silence;
    // its 16- and 24-bit packets are whole, and without an extra packet after them.
    size_t compared = bits == 8 ? kWholePackets : kLength;
    EXPECT_EQ(First(read, compared), First(bits == 8 ? TopByte(signal) : signal, compared));
  }
}

TEST(Interop, SmpWrittenByUsIsReadBySox) {
  REQUIRE_TOOL(sox, "sox");
  TempDir dir;
  for (uint8_t bits : {8, 16}) {
    SCOPED_TRACE(int(bits));
    std::vector<int16_t> signal = TestSignal(kLength, bits);
    WriteSignal(dir / "SOURCE.KWM", bits, signal);
    ASSERT_EQ(test::ConvertWithLibrary(dir / "SOURCE.KWM", dir / "SAMPLE.SMP"), kOk);
    EXPECT_EQ(DecodedBySox(sox, dir / "SAMPLE.SMP", dir / "out.raw"), Widened(signal));
    EXPECT_EQ(test::RunProgram(sox, {"--i", "-r", dir / "SAMPLE.SMP"}).out, "22050\n");
  }
}

TEST(Interop, SmpWrittenBySoxIsReadByUs) {
  REQUIRE_TOOL(sox, "sox");
  TempDir dir;
  const std::vector<int16_t> signal = TestSignal(kLength, 16);
  WriteSignal(dir / "source.wav", 16, signal);
  ASSERT_TRUE(RunTool(sox, {"-V1", dir / "source.wav", dir / "peer.smp"}));
  SampleHeader header;
  EXPECT_EQ(ReadSignal(dir / "peer.smp", header), signal);
  EXPECT_EQ(header.rate, 22050);
  EXPECT_EQ(header.length, static_cast<int32_t>(kLength));
  EXPECT_EQ(header.bits, 16);
}

TEST(Interop, WavWrittenByUsIsReadByBothTools) {
  REQUIRE_TOOL(sox, "sox");
  REQUIRE_TOOL(convert, "sndfile-convert");
  TempDir dir;
  for (uint8_t bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(int(bits));
    std::vector<int16_t> signal = TestSignal(kLength, bits);
    std::string source = dir / (bits > 28 ? "SOURCE.KWM" : "SOURCE.SDS");  // SDS: 28 at most
    WriteSignal(source, bits, signal);
    ASSERT_EQ(test::ConvertWithLibrary(source, dir / "SAMPLE.WAV"), kOk);
    EXPECT_EQ(DecodedBySox(sox, dir / "SAMPLE.WAV", dir / "sox.raw"), Widened(signal));
    EXPECT_EQ(DecodedByLibsndfile(convert, dir / "SAMPLE.WAV", dir / "sndfile.raw"),
              Widened(signal));
  }
}

TEST(Interop, WavWrittenByBothToolsIsReadByUs) {
  REQUIRE_TOOL(sox, "sox");
  REQUIRE_TOOL(convert, "sndfile-convert");
  TempDir dir;
  WriteSignal(dir / "source.wav", 16, TestSignal(kLength, 16));
  const struct {
    bool bySox;
    std::vector<std::string> encoding;
    uint8_t bits;
  } cases[] = {
      {true, {"-b", "8"}, 8},  {true, {"-b", "16"}, 16}, {false, {"-pcmu8"}, 8},
      {false, {"-pcm16"}, 16}, {false, {"-pcm24"}, 24},  {false, {"-pcm32"}, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.bySox ? "sox " : "sndfile-convert ") + std::to_string(c.bits));
    std::string peer = dir / "peer.wav";
    std::vector<std::string> args =
        c.bySox ? std::vector<std::string>{"-V1", dir / "source.wav"} : c.encoding;
    if (c.bySox) {
      args.insert(args.end(), c.encoding.begin(), c.encoding.end());
    } else {
      args.push_back(dir / "source.wav");
    }
    args.push_back(peer);
    ASSERT_TRUE(RunTool(c.bySox ? sox : convert, args));
    // What the tool itself decodes from its file is the reference.
    std::vector<int32_t> reference = c.bySox ? DecodedBySox(sox, peer, dir / "ref.raw")
                                             : DecodedByLibsndfile(convert, peer, dir / "ref.raw");
    SampleHeader header;
    EXPECT_EQ(ReadSignal(peer, header), Top16(reference));
    EXPECT_EQ(header.bits, c.bits);
    EXPECT_EQ(header.length, static_cast<int32_t>(kLength));
  }
}

// A 24-bit WAV of a recording program (plain PCM, 3 bytes per sample) becomes a 24-bit
// SDS dump that libsndfile reads to the top 16 bits of the recording.
TEST(Interop, Wav24ToSds24KeepsTheTop16Bits) {
  REQUIRE_TOOL(convert, "sndfile-convert");
  TempDir dir;
  const std::vector<int16_t> signal = TestSignal(kLength, 16);
  WriteSignal(dir / "source.wav", 16, signal);
  ASSERT_TRUE(RunTool(convert, {"-pcm24", dir / "source.wav", dir / "RECORDING.WAV"}));
  ASSERT_EQ(test::ConvertWithLibrary(dir / "RECORDING.WAV", dir / "DUMP.SDS"), kOk);
  SampleHeader header;
  std::vector<int16_t> read = ReadSignal(dir / "DUMP.SDS", header);
  EXPECT_EQ(header.bits, 24);
  EXPECT_EQ(read, signal);
  std::vector<int32_t> decoded = DecodedByLibsndfile(convert, dir / "DUMP.SDS", dir / "out.raw");
  EXPECT_EQ(First(decoded, kWholePackets), First(Widened(signal), kWholePackets));
}

// SoX writes WAV files above 16 bits in the extensible format (read like PCM) with a fact
// chunk between the format and the data chunk; both it and SoX's plain PCM variant of the
// same file read to the same samples.
TEST(Interop, SoxWavAbove16Bits) {
  REQUIRE_TOOL(sox, "sox");
  TempDir dir;
  std::vector<int16_t> signal = TestSignal(kLength, 16);
  WriteSignal(dir / "source.wav", 16, signal);
  ASSERT_TRUE(RunTool(sox, {"-V1", dir / "source.wav", "-b", "24", dir / "peer.wav"}));
  SampleHeader header;
  std::vector<uint16_t> words;
  EXPECT_EQ(ReadSignal(dir / "peer.wav", header), signal);
  EXPECT_EQ(header.bits, 24);
  ASSERT_TRUE(
      RunTool(sox, {"-V1", dir / "source.wav", "-b", "24", "-t", "wavpcm", dir / "plain.wav"}));
  EXPECT_EQ(ReadSignal(dir / "plain.wav", header), signal);
  EXPECT_EQ(header.bits, 24);
}

}  // namespace
}  // namespace kwm
