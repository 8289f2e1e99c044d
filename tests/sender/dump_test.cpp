// Whole runs of the built kwmsend against a simulated sampler on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/sample_files.hpp"
#include "tests/support/program_process.hpp"
#include "tests/support/simulated_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

constexpr uint8_t kAck = 0x7F;
constexpr uint8_t kCancel = 0x7D;

const std::string kBanner =
    "┌─────────────────────────────────────────────────────────────────────────────┐\n"
    "│ KwmSend v1.2       Transmit sample by MIDI                                  │\n"
    "└─────────────────────────────────────────────────────────────────────────────┘\n";

using Handshakes = std::vector<std::pair<uint8_t, uint8_t>>;

// The closing pair that every run sends once the transport was open.
const Handshakes kClosing = {{kAck, 0}, {kCancel, 0}};

std::vector<uint16_t> FlipSign(std::vector<uint16_t> words) {
  for (uint16_t& w : words) w ^= 0x8000;
  return words;
}

std::vector<uint16_t> Masked(std::vector<uint16_t> words, uint16_t mask) {
  for (uint16_t& w : words) w &= mask;
  return words;
}

// The output with the transfer report's slowest answer, which varies, put as "N".
std::string SteadyOutput(std::string out) {
  static const std::regex slowest("slowest answer [0-9]+ ms");
  return std::regex_replace(out, slowest, "slowest answer N ms");
}

const std::string kClosedLoop = "Transfer: closed loop, 0 resends, slowest answer N ms.\n";

class SenderDump : public ::testing::Test {
 protected:
  // Runs kwmsend to its end and waits for the closing messages to arrive.
  RunResult Send(const std::vector<std::string>& args) {
    RunResult r = RunWithDevice("kwmsend", args, dir.path(), sampler.DevicePath());
    sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5);
    return r;
  }
  TempDir dir;
  PtySampler sampler{SamplerScript::kAckAll};
};

TEST_F(SenderDump, KwmFileGoesOutWholeWithTheSummary) {
  const std::vector<uint16_t> words = Words(1010);
  KwmFields fields;
  fields.channel = 9;  // the file's channel and number are never sent
  fields.number = 77;
  fields.loopStart = 10;
  fields.loopEnd = 1000;
  fields.loopType = 1;
  WriteBytes(dir / "DRUM.KWM", KwmFile(fields, words));
  RunResult r = Send({"drum.kwm"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // Two steps of 600 and 410 samples, 40 to a packet, then the last, partly filled one.
  EXPECT_EQ(SteadyOutput(r.out), kBanner +
                                     "Written       1010 samples\n"
                                     "                26 packets\n"
                                     "              3323 bytes\n" +
                                     kClosedLoop);
  sampler.With([&](SimulatedSampler& s) {
    ASSERT_TRUE(s.headerSeen);
    EXPECT_EQ(s.header.channel, 0);
    EXPECT_EQ(s.header.number, 0);
    EXPECT_EQ(s.header.bits, 16);
    EXPECT_EQ(s.header.length, 1010u);
    EXPECT_EQ(s.header.period, 1000000000u / 44100);
    EXPECT_EQ(s.header.loopStart, 10u);
    EXPECT_EQ(s.header.loopEnd, 1000u);
    EXPECT_EQ(s.header.loopType, 1);
    EXPECT_EQ(s.Samples(), words);  // KWM data are offset binary already
    EXPECT_EQ(s.arrivals, std::vector<int>(26, 1));
    EXPECT_EQ(s.checksumErrors + s.sequenceErrors + s.channelErrors + s.malformed, 0);
    EXPECT_EQ(s.handshakes, kClosing);
  });
}

// /DELAY and /PORT through the built program: no pause between steps, the interface at
// another base, and the dump as exact as with the defaults.
TEST_F(SenderDump, DelayAndPortOptionsEndToEnd) {
  const std::vector<uint16_t> words = Words(1300);
  WriteBytes(dir / "DRUM.KWM", KwmFile(KwmFields{}, words));
  RunResult r = Send({"/DELAY", "0", "/PORT", "$300", "drum.kwm"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.Samples(), words);
    EXPECT_EQ(s.handshakes, kClosing);
  });
}

TEST_F(SenderDump, CommandLineSetsChannelNumberAndLoop) {
  const std::vector<uint16_t> words = Words(100);
  KwmFields fields;
  fields.channel = 9;
  fields.number = 77;
  WriteBytes(dir / "DRUM.KWM", KwmFile(fields, words));
  RunResult r = Send({"/CHANNEL", "3", "/NUMBER", "12", "/LOOPSTART", "5", "/LOOPEND", "50",
                      "/LOOPTYPE", "no", "DRUM.KWM"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find("/LOOPTYPE FWD"), std::string::npos) << r.out;  // no loop asked for
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.channel, 2);
    EXPECT_EQ(s.header.number, 12);
    EXPECT_EQ(s.header.loopStart, 5u);
    EXPECT_EQ(s.header.loopEnd, 50u);
    EXPECT_EQ(s.header.loopType, 127);
    // Every message on channel byte 2, the checksums made with it.
    EXPECT_EQ(s.channelErrors, 0);
    EXPECT_EQ(s.checksumErrors, 0);
    EXPECT_EQ(s.Samples(), words);
    for (const ReceivedMessage& m : s.messages) EXPECT_EQ(m.bytes[2], 2);
  });
}

// Loop points on a sample that keeps "No loop" reach the sampler, which plays no loop:
// the summary names the option that makes them one.
TEST_F(SenderDump, LoopPointsWithoutALoopTypeNameLoopTypeFwd) {
  WriteBytes(dir / "DRUM.WAV", WavFile(16, 1, Words(100)));
  RunResult r = Send({"/LOOPSTART", "5", "/LOOPEND", "50", "DRUM.WAV"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\nNo loop: the loop points play only with /LOOPTYPE FWD.\n"),
            std::string::npos)
      << r.out;
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.loopStart, 5u);
    EXPECT_EQ(s.header.loopEnd, 50u);
    EXPECT_EQ(s.header.loopType, 127);
  });
}

TEST_F(SenderDump, FormatClearsTheLowBits) {
  const std::vector<uint16_t> words = Words(300);
  WriteBytes(dir / "DRUM.WAV", WavFile(16, 1, words));
  RunResult r = Send({"/FORMAT", "8", "DRUM.WAV"});
  EXPECT_EQ(r.exitCode, 0);
  // 8 bits take two bytes: 60 samples to a packet, 5 full ones and no empty one after
  // them (21 + 5 x 127 bytes).
  EXPECT_EQ(SteadyOutput(r.out), kBanner +
                                     "Written        300 samples\n"
                                     "                 5 packets\n"
                                     "               656 bytes\n" +
                                     kClosedLoop);
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.bits, 8);
    EXPECT_EQ(s.Samples(), Masked(FlipSign(words), 0xFF00));
  });
}

// /RATE before the dump: its header states the new period, length and loop.
TEST_F(SenderDump, RateChangesTheDumpHeader) {
  KwmFields fields;
  fields.loopStart = 10;
  fields.loopEnd = 1000;
  fields.loopType = 1;
  WriteBytes(dir / "DRUM.KWM", KwmFile(fields, Words(1010)));
  RunResult r = Send({"/RATE", "22050", "/DELAY", "0", "DRUM.KWM"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Converted     1010 samples\n\nWritten        505 samples\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("bytes\nResampled to 22050 Hz\nTransfer:"), std::string::npos) << r.out;
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.period, 1000000000u / 22050);
    EXPECT_EQ(s.header.length, 505u);
    EXPECT_EQ(s.header.loopStart, 5u);
    EXPECT_EQ(s.header.loopEnd, 500u);
    EXPECT_EQ(s.Samples().size(), 505u);
  });
}

// /FORMAT 12 /DITHER: 12-bit words near the source's, not the cut ones.
TEST_F(SenderDump, DitherNarrowsWithNoise) {
  const std::vector<uint16_t> words = Words(300);
  WriteBytes(dir / "DRUM.WAV", WavFile(16, 1, words));
  RunResult r = Send({"/FORMAT", "12", "/DITHER", "DRUM.WAV"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("bytes\nDithered to 12 bits\nTransfer:"), std::string::npos) << r.out;
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.bits, 12);
    const std::vector<uint16_t> sent = s.Samples();
    ASSERT_EQ(sent.size(), words.size());
    EXPECT_NE(sent, Masked(FlipSign(words), 0xFFF0));
    for (size_t i = 0; i < sent.size(); ++i) {
      const int signal = static_cast<int16_t>(sent[i] ^ 0x8000);
      // A step of 12 bits is 16: up to one step of dither and half a step of rounding.
      EXPECT_LE(std::abs(signal - static_cast<int16_t>(words[i])), 24) << i;
      EXPECT_EQ(sent[i] & 0xF, 0) << i;
    }
  });
}

// The sample words that arrive are the source's, in offset binary.
TEST_F(SenderDump, EveryFormatArrivesInOffsetBinary) {
  struct Case {
    std::string name;
    uint8_t bits;
    std::vector<uint16_t> expected;
  };
  const std::vector<uint16_t> words = Words(250);
  WriteBytes(dir / "S16.WAV", WavFile(16, 1, words));
  WriteBytes(dir / "S8.WAV", WavFile(8, 1, words));
  KwmFields eight;
  eight.bits = 8;
  WriteBytes(dir / "S8.KWM", KwmFile(eight, words));
  WriteSdsFile(dir / "S16.SDS", 16, words);
  WriteSdsFile(dir / "S12.SDS", 12, words);
  const std::vector<Case> cases = {
      {"S16.WAV", 16, FlipSign(words)},        // two's complement in the file
      {"S8.WAV", 8, Masked(words, 0xFF00)},    // offset binary bytes
      {"S8.KWM", 8, Masked(words, 0xFF00)},    //
      {"S16.SDS", 16, words},                  // one packet per step
      {"S12.SDS", 12, Masked(words, 0xFFFC)},  // two 7-bit groups carry 14 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sampler.With([](SimulatedSampler& s) { s.handshakes.clear(); });
    RunResult r = Send({c.name});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Written        250 samples\n"), std::string::npos) << r.out;
    sampler.With([&](SimulatedSampler& s) {
      EXPECT_EQ(s.header.bits, c.bits);
      EXPECT_EQ(s.Samples(), c.expected);
      EXPECT_EQ(s.checksumErrors + s.sequenceErrors + s.malformed, 0);
      EXPECT_EQ(s.handshakes, kClosing);
    });
  }
}

// What kwm reads, kwmsend sends: one channel of a stereo file, AIFF, and 24-bit samples
// with every bit in the four 7-bit groups of each sample.
TEST_F(SenderDump, WideAndMultiChannelSourcesArriveExact) {
  const std::vector<uint16_t> words = Words(200);
  WriteBytes(dir / "ST.WAV", WavFile(16, 2, words));
  std::vector<uint16_t> right;
  for (size_t i = 1; i < words.size(); i += 2) right.push_back(words[i]);
  std::vector<unsigned char> aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F',
                                     'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 1, 0, 0, 0, 200, 0, 16,
                                     0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0,
                                     'S', 'S', 'N', 'D', 0, 0, 0x01, 0x98, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint16_t w : words) {
    aiff.push_back(static_cast<unsigned char>(w >> 8));
    aiff.push_back(static_cast<unsigned char>(w & 0xFF));
  }
  aiff[7] = static_cast<unsigned char>(aiff.size() - 8);
  aiff[6] = static_cast<unsigned char>((aiff.size() - 8) >> 8);
  WriteBytes(dir / "M.AIFF", aiff);
  // 24-bit mono WAV: the canonical header and three bytes a sample.
  std::vector<unsigned char> wav24 = WavFile(16, 1, {});
  wav24[34] = 24;
  wav24[32] = 3;
  std::vector<uint32_t> samples24;  // offset binary, left-justified
  for (uint32_t i = 0; i < 100; ++i) {
    const uint32_t v = (0x9E3779B9u * (i + 1)) & 0xFFFFFF00u;
    samples24.push_back(v ^ 0x80000000u);
    for (int b = 1; b <= 3; ++b) wav24.push_back(static_cast<unsigned char>(v >> (8 * b)));
  }
  const uint32_t dataSize = 300;
  for (int b = 0; b < 4; ++b) {
    wav24[40 + b] = static_cast<unsigned char>(dataSize >> (8 * b));
    wav24[4 + b] = static_cast<unsigned char>((36 + dataSize) >> (8 * b));
  }
  WriteBytes(dir / "W24.WAV", wav24);

  struct Case {
    std::vector<std::string> args;
    uint8_t bits;
    std::vector<uint16_t> expected;
  };
  const std::vector<Case> cases = {
      {{"/MONO", "RIGHT", "ST.WAV"}, 16, FlipSign(right)},
      {{"M.AIFF"}, 16, FlipSign(words)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult r = Send(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    sampler.With([&](SimulatedSampler& s) {
      EXPECT_EQ(s.header.bits, c.bits);
      EXPECT_EQ(s.Samples(), c.expected);
    });
  }

  // Every bit, or the top 22 of them with /FORMAT (which takes up to 28 bits for a dump).
  for (const uint8_t bits : {24, 22}) {
    SCOPED_TRACE(bits);
    RunResult r = Send(bits == 24 ? std::vector<std::string>{"W24.WAV"}
                                  : std::vector<std::string>{"/FORMAT", "22", "W24.WAV"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const uint32_t kept = ~0u << (32 - bits);
    sampler.With([&](SimulatedSampler& s) {
      EXPECT_EQ(s.header.bits, bits);
      // The last four packets (30 samples of four groups each) are this dump's.
      const std::vector<ReceivedMessage> packets = s.MessagesWithSubId(0x02);
      ASSERT_GE(packets.size(), 4u);
      std::vector<uint8_t> groups;
      for (size_t k = packets.size() - 4; k < packets.size(); ++k) {
        groups.insert(groups.end(), packets[k].bytes.begin() + 5, packets[k].bytes.begin() + 125);
      }
      ASSERT_GE(groups.size(), 400u);
      for (size_t i = 0; i < samples24.size(); ++i) {
        const uint32_t v = samples24[i] & kept;
        const std::vector<uint8_t> expected = {
            static_cast<uint8_t>(v >> 25), static_cast<uint8_t>((v >> 18) & 0x7F),
            static_cast<uint8_t>((v >> 11) & 0x7F), static_cast<uint8_t>((v >> 4) & 0x7F)};
        ASSERT_EQ(std::vector<uint8_t>(groups.begin() + 4 * i, groups.begin() + 4 * i + 4),
                  expected)
            << i;
      }
    });
  }
}

// No packet goes past the sample's length: an empty sample is its header alone.
TEST_F(SenderDump, EmptySampleSendsTheHeaderOnly) {
  WriteBytes(dir / "EMPTY.KWM", KwmFile(KwmFields{}, {}));
  RunResult r = Send({"EMPTY.KWM"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(SteadyOutput(r.out), kBanner +
                                     "Written          0 samples\n"
                                     "                 0 packets\n"
                                     "                21 bytes\n" +
                                     kClosedLoop);
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_TRUE(s.headerSeen);
    EXPECT_EQ(s.header.length, 0u);
    EXPECT_TRUE(s.arrivals.empty());
    EXPECT_EQ(s.handshakes, kClosing);
  });
}

// A WAV file without a loop: its loop end is 0, not one before the first sample, which
// no dump header could carry.
TEST_F(SenderDump, EmptyWavFileWithoutLoopIsSent) {
  WriteBytes(dir / "EMPTY.WAV", WavFile(16, 1, {}));
  RunResult r = Send({"EMPTY.WAV"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  sampler.With([&](SimulatedSampler& s) {
    EXPECT_EQ(s.header.length, 0u);
    EXPECT_EQ(s.header.loopEnd, 0u);
  });
}

// A file that cannot be sent refuses the whole run before the interface is opened, also
// when it comes after good ones: the sampler hears nothing.
TEST_F(SenderDump, BadFilesRefuseTheRunBeforeAnythingIsSent) {
  struct Case {
    std::string file;
    std::vector<unsigned char> bytes;
    std::string error;
  };
  KwmFields twoChannels;
  twoChannels.channels = 2;
  KwmFields wide;
  wide.bits = 32;
  // Files that hold fewer samples than their headers state: cut after 1200 of 4410 samples
  // (two whole steps), or a WAV data chunk that states 10 more than the file holds.
  std::vector<unsigned char> cutKwm = KwmFile(KwmFields{}, Words(4410));
  cutKwm.resize(cutKwm.size() - 3210 * 2);
  WriteSdsFile(dir / "FULL.SDS", 16, Words(4410));
  std::vector<unsigned char> cutSds = ReadBytes(dir / "FULL.SDS");
  cutSds.resize(21 + 30 * 127);
  std::vector<unsigned char> longWav = WavFile(16, 1, Words(100));
  longWav.resize(longWav.size() - 20);
  const std::string cut = "). File may be truncated.\n";
  const std::vector<Case> cases = {
      {"CUT.KWM", cutKwm, "Error: Can't read file (CUT.KWM" + cut},
      {"CUT.SDS", cutSds, "Error: Can't read file (CUT.SDS" + cut},
      {"LONG.WAV", longWav, "Error: Can't read file (LONG.WAV" + cut},
      {"STEREO.WAV", WavFile(16, 2, Words(100)),
       "Error: Sorry, this version handles only mono samples. Choose a channel with /MONO.\n"},
      {"STEREO.KWM", KwmFile(twoChannels, Words(100)),
       "Error: Sorry, this version handles only mono samples. Choose a channel with /MONO.\n"},
      {"BROKEN.WAV",
       {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
       "Error: Not a RIFF file (BROKEN.WAV).\n"},
      {"SHORT.KWM",
       {'K', 'W', 'M', ':'},
       "Error: Can't read file (SHORT.KWM). File may be "
       "truncated.\n"},
      // A dump header cannot describe these, so it is never sent.
      {"WIDE.KWM", KwmFile(wide, Words(10)), "Error: Illegal sample format (32).\n"},
  };
  WriteBytes(dir / "GOOD.KWM", KwmFile(KwmFields{}, Words(100)));
  for (const Case& c : cases) {
    for (bool afterAGoodOne : {false, true}) {
      SCOPED_TRACE(c.file + (afterAGoodOne ? " after GOOD.KWM" : ""));
      WriteBytes(dir / c.file, c.bytes);
      std::vector<std::string> files = {c.file};
      if (afterAGoodOne) files.insert(files.begin(), "GOOD.KWM");
      RunResult r = RunWithDevice("kwmsend", files, dir.path(), sampler.DevicePath());
      EXPECT_EQ(r.out, kBanner + c.error);
      EXPECT_EQ(r.exitCode, 2);
    }
  }
  ::usleep(50000);
  sampler.With([&](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
}

// Later files count the sample number up; one past what a dump header carries refuses
// the run before anything is sent, with a message that says so.
TEST_F(SenderDump, NumbersCountedPastTheLargestRefuseTheRun) {
  WriteBytes(dir / "A.KWM", KwmFile(KwmFields{}, Words(100)));
  WriteBytes(dir / "B.KWM", KwmFile(KwmFields{}, Words(100)));
  RunResult r = RunWithDevice("kwmsend", {"/NUMBER", "16383", "A.KWM", "B.KWM"}, dir.path(),
                              sampler.DevicePath());
  EXPECT_EQ(r.out, kBanner + "Error: Sample number 16384 (B.KWM) is above 16383. Nothing was sent.\n");
  EXPECT_EQ(r.exitCode, 2);
  ::usleep(50000);
  sampler.With([&](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
}

// Samplers and links that misbehave, through the emulated interface and the built program:
// every sample exact and exit status 0, or an error, a CANCEL and exit status 2.
TEST_F(SenderDump, MisbehavingSamplersEndToEnd) {
  const struct {
    const char* name;
    SamplerScript script;
    int target;
    double pause;
    uint8_t realtime;
    int exitCode;
    std::string line;  // the last line of the output
  } cases[] = {
      {"clock everywhere", SamplerScript::kAckAll, 1, 0, 0xF8, 0,
       "Transfer: closed loop, 0 resends"},
      {"ACK twice, then NAK", SamplerScript::kDoubleAck, 2, 0, 0, 0,
       "Transfer: closed loop, 1 resend,"},
      {"lost ACK", SamplerScript::kLostAck, 2, 0, 0, 0, "Transfer: closed loop, 1 resend,"},
      {"late header ACK", SamplerScript::kLateHeaderAck, 1, 3.2, 0, 0,
       "Transfer: open loop (late answer), closed loop from packet "},
      {"other messages first", SamplerScript::kUnrelatedAtStart, 1, 0, 0xFE, 0,
       "Transfer: closed loop, 0 resends"},
      {"answer cut short", SamplerScript::kCutByNewStart, 1, 0, 0, 0,
       "Transfer: closed loop, 0 resends"},
      {"NAK for ever", SamplerScript::kNakForever, 2, 0, 0, 2,
       "Error: The sampler rejected packet 2 six times."},
  };
  const std::vector<uint16_t> words = Words(250);
  WriteBytes(dir / "SHORT.KWM", KwmFile(KwmFields{}, words));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySampler link(c.script);
    link.With([&](SimulatedSampler& s) {
      s.targetPacket = c.target;
      s.pause = c.pause;
      s.realtime = c.realtime;
    });
    RunResult r = RunWithDevice("kwmsend", {"SHORT.KWM"}, dir.path(), link.DevicePath());
    EXPECT_EQ(r.exitCode, c.exitCode);
    const size_t last = r.out.rfind('\n', r.out.size() - 2);
    EXPECT_EQ(r.out.substr(last + 1, c.line.size()), c.line) << r.out;
    ASSERT_TRUE(link.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
    link.With([&](SimulatedSampler& s) {
      EXPECT_EQ(s.checksumErrors + s.sequenceErrors + s.malformed, 0);
      if (c.exitCode == 0) {
        EXPECT_EQ(s.Samples(), words);
      } else {
        ASSERT_EQ(s.handshakes.size(), 3u);
        EXPECT_EQ(s.handshakes[0], std::make_pair(kCancel, static_cast<uint8_t>(c.target)));
      }
    });
  }
}

// Several files go out one after another with the sample numbers counting up, each with
// its summary and report; the interface is opened and closed once.
TEST_F(SenderDump, SeveralFilesInOneRun) {
  const std::vector<uint16_t> a = Words(100, 1), b = Words(50, 2);
  WriteBytes(dir / "A.KWM", KwmFile(KwmFields{}, a));
  WriteBytes(dir / "B.WAV", WavFile(16, 1, b));
  RunResult r = Send({"A.KWM", "/NUMBER", "10", "B.WAV"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(SteadyOutput(r.out), kBanner +
                                     "Sample 10: A.KWM\n"
                                     "Written        100 samples\n"
                                     "                 3 packets\n"
                                     "               402 bytes\n" +
                                     kClosedLoop +
                                     "Sample 11: B.WAV\n"
                                     "Written         50 samples\n"
                                     "                 2 packets\n"
                                     "               275 bytes\n" +
                                     kClosedLoop);
  sampler.With([&](SimulatedSampler& s) {
    const auto headers = s.MessagesWithSubId(0x01);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].bytes[4], 10);
    EXPECT_EQ(headers[1].bytes[4], 11);
    EXPECT_EQ(s.Samples(), FlipSign(b));  // the records hold the last dump
    EXPECT_EQ(s.handshakes, kClosing);    // one close, at the end
  });
}

// A sampler that answers every message twice: the repeat of the last packet's ACK comes
// before the next dump header, the repeat of the header's ACK before packet 0. Neither is
// taken as an answer, so the NAK of packet 0 in each dump gets it sent again.
TEST_F(SenderDump, RepeatedAnswersAreNoAnswerToTheNextMessage) {
  PtySampler echoing(SamplerScript::kRepeatedAcks);
  const std::vector<uint16_t> a = Words(100, 1), b = Words(50, 2);
  WriteBytes(dir / "A.KWM", KwmFile(KwmFields{}, a));
  WriteBytes(dir / "B.KWM", KwmFile(KwmFields{}, b));
  RunResult r = RunWithDevice("kwmsend", {"A.KWM", "B.KWM"}, dir.path(), echoing.DevicePath());
  ASSERT_TRUE(echoing.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string resent = "Transfer: closed loop, 1 resend, slowest answer N ms.\n";
  EXPECT_EQ(SteadyOutput(r.out), kBanner +
                                     "Sample 0: A.KWM\n"
                                     "Written        100 samples\n"
                                     "                 3 packets\n"
                                     "               402 bytes\n" +
                                     resent +
                                     "Sample 1: B.KWM\n"
                                     "Written         50 samples\n"
                                     "                 2 packets\n"
                                     "               275 bytes\n" +
                                     resent);
  echoing.With([&](SimulatedSampler& s) {
    ASSERT_EQ(s.earlierDumps.size(), 1u);
    EXPECT_EQ(s.earlierDumps[0], a);
    EXPECT_EQ(s.Samples(), b);
    EXPECT_EQ(s.arrivals, std::vector<int>({2, 1}));
  });
}

TEST_F(SenderDump, SamplerRefusalsEndWithTheirMessages) {
  struct Case {
    SamplerScript script;
    std::string error;
    size_t packets;
    Handshakes handshakes;
  };
  const std::vector<Case> cases = {
      {SamplerScript::kCancelHeader, "Error: Transmission refused.\n", 0, kClosing},
      {SamplerScript::kCancelPacket, "Error: Transmission cancelled.\n", 5, kClosing},
      // A packet refused six times is called off at the sampler before the close.
      {SamplerScript::kNakForever,
       "Error: The sampler rejected packet 1 six times.\n",
       2,
       {{kCancel, 1}, {kAck, 0}, {kCancel, 0}}},
  };
  WriteBytes(dir / "DRUM.KWM", KwmFile(KwmFields{}, Words(1010)));
  for (const Case& c : cases) {
    PtySampler refusing(c.script);
    RunResult r =
        RunWithDevice("kwmsend", {"DRUM.KWM"}, dir.path(), refusing.DevicePath());
    EXPECT_TRUE(refusing.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
    EXPECT_EQ(r.out, kBanner + c.error);
    EXPECT_EQ(r.exitCode, 2);
    refusing.With([&](SimulatedSampler& s) {
      EXPECT_EQ(s.arrivals.size(), c.packets);
      EXPECT_EQ(s.handshakes, c.handshakes);
    });
  }
}

TEST(SenderWithoutDevice, EndsUnableToResetMidi) {
  TempDir dir;
  WriteBytes(dir / "DRUM.KWM", KwmFile(KwmFields{}, Words(10)));
  RunResult r = RunWithDevice("kwmsend", {"DRUM.KWM"}, dir.path(), dir / "no-such-device");
  EXPECT_EQ(r.out, kBanner + "Error: Unable to reset MIDI.\n");
  EXPECT_EQ(r.exitCode, 2);
}

// A long dump interrupted from outside: by a signal, or by Esc on the keyboard.
class InterruptedDump : public SenderDump {
 protected:
  static constexpr int kSamples = 60000;  // 100 steps of 50 ms at least
  InterruptedDump() { WriteBytes(dir / "LONG.KWM", KwmFile(KwmFields{}, Words(kSamples))); }

  static void AwaitPackets(PtySampler& sampler, size_t n) {
    ASSERT_TRUE(
        sampler.WaitUntil([n](const SimulatedSampler& s) { return s.arrivals.size() >= n; }, 20));
  }
  // The keyboard terminal is back in its line mode with echo.
  static void ExpectTerminalRestored(int fd) {
    struct termios mode {};
    ASSERT_EQ(::tcgetattr(fd, &mode), 0);
    EXPECT_NE(mode.c_lflag & ICANON, 0u);
    EXPECT_NE(mode.c_lflag & ECHO, 0u);
  }
};

TEST_F(InterruptedDump, SignalsEndWithCodeOneAfterClosing) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // A fresh sampler each time, so that the packets awaited are this run's.
    PtySampler receiver(SamplerScript::kAckAll);
    ProgramProcess process("kwmsend", {"LONG.KWM"}, dir.path(), receiver.DevicePath(),
                           ProcessTerminal::kKeyboard);
    AwaitPackets(receiver, 3);
    process.Signal(signal);
    RunResult r = process.Finish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, kBanner + "Aborted.\n");  // as Esc ends it
    ASSERT_TRUE(receiver.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
    receiver.With([&](SimulatedSampler& s) {
      const size_t sent = s.arrivals.size();
      EXPECT_LT(sent, static_cast<size_t>(kSamples / 40));
      // A CANCEL for the last packet that went out, then the closing pair.
      ASSERT_EQ(s.handshakes.size(), 3u);
      EXPECT_EQ(s.handshakes[0].first, kCancel);
      EXPECT_EQ(s.handshakes[0].second, (sent - 1) % 128);
      EXPECT_EQ(Handshakes(s.handshakes.begin() + 1, s.handshakes.end()), kClosing);
      EXPECT_EQ(s.malformed, 0);
    });
    ExpectTerminalRestored(process.KeyboardFd());
  }
}

// The wait for the answer to the dump header (3 seconds from a silent sampler) ends at
// the break, not at its time limit.
TEST_F(InterruptedDump, BreakEndsTheWaitForAnAnswer) {
  PtySampler silent(SamplerScript::kSilent);
  ProgramProcess process("kwmsend", {"LONG.KWM"}, dir.path(), silent.DevicePath(),
                         ProcessTerminal::kNone);
  ASSERT_TRUE(silent.WaitUntil([](const SimulatedSampler& s) { return s.headerSeen; }, 20));
  const auto signalled = std::chrono::steady_clock::now();
  process.Signal(SIGINT);
  RunResult r = process.Finish();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kBanner + "Aborted.\n");
  EXPECT_LT(took, 2.5);  // the time limit alone would take 3 seconds
  ASSERT_TRUE(silent.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
  silent.With([&](SimulatedSampler& s) {
    EXPECT_TRUE(s.arrivals.empty());
    const Handshakes expected = {{kCancel, 0}, {kAck, 0}, {kCancel, 0}};
    EXPECT_EQ(s.handshakes, expected);
  });
}

TEST_F(InterruptedDump, EscCancelsTheLastPacketSent) {
  ProgramProcess process("kwmsend", {"LONG.KWM"}, dir.path(), sampler.DevicePath(),
                         ProcessTerminal::kKeyboard);
  AwaitPackets(sampler, 3);
  process.PressKey('x');  // swallowed
  process.PressKey(27);
  RunResult r = process.Finish();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kBanner + "Aborted.\n");
  ASSERT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
  sampler.With([&](SimulatedSampler& s) {
    // Esc ends the wait for a packet's answer: that packet is the last one sent.
    const size_t sent = s.arrivals.size();
    EXPECT_GE(sent, 3u);
    EXPECT_LT(sent, static_cast<size_t>(kSamples / 40));
    const Handshakes expected = {
        {kCancel, static_cast<uint8_t>((sent - 1) % 128)}, {kAck, 0}, {kCancel, 0}};
    EXPECT_EQ(s.handshakes, expected);
  });
  ExpectTerminalRestored(process.KeyboardFd());
}

}  // namespace
}  // namespace kwm::test
