// Whole runs of the built kwmsend against simulated samplers on a pseudo-terminal: the
// name after every dump, /NONAME, /NUMBER FROM-NAME and /EXTENDED.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "sds/handshake.hpp"
#include "tests/support/sample_files.hpp"
#include "tests/support/program_process.hpp"
#include "tests/support/simulated_sampler.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kBanner =
    "┌─────────────────────────────────────────────────────────────────────────────┐\n"
    "│ KwmSend v1.2       Transmit sample by MIDI                                  │\n"
    "└─────────────────────────────────────────────────────────────────────────────┘\n";

// The output with the transfer report's slowest answer, which varies, put as "N".
std::string SteadyOutput(std::string out) {
  static const std::regex slowest("slowest answer [0-9]+ ms");
  return std::regex_replace(out, slowest, "slowest answer N ms");
}

std::vector<uint16_t> FlipSign(std::vector<uint16_t> words) {
  for (uint16_t& w : words) w ^= 0x8000;
  return words;
}

// The name transmission for sample `number` on channel byte 0, spelled out.
Bytes NameMessage(uint16_t number, const std::string& name) {
  Bytes m = {0xF0, 0x7E, 0x00, 0x05, 0x03, static_cast<uint8_t>(number & 0x7F),
             static_cast<uint8_t>(number >> 7), 0x00, static_cast<uint8_t>(name.size())};
  for (char c : name) m.push_back(static_cast<uint8_t>(c));
  m.push_back(0xF7);
  return m;
}

// A sample file of some kind with the words it sends (as the sampler keeps them).
struct SourceFile {
  std::string file;
  std::vector<uint16_t> sent;
};

// Runs kwmsend to its end and waits for the closing messages to arrive.
RunResult SendTo(PtySampler& sampler, const TempDir& dir, const std::vector<std::string>& args) {
  RunResult r = RunWithDevice("kwmsend", args, dir.path(), sampler.DevicePath());
  EXPECT_TRUE(sampler.WaitUntil([](const SimulatedSampler& s) { return s.Closed(); }, 5));
  return r;
}

// Whatever the source holds as a name, the sampler gets it as a sampler can take it:
// blanks inside kept, padding at the end left off, a byte above 0x7E (or below 0x20) as
// '?', at most 127 characters; a source without a name gives its file name.
TEST(SampleNames, ArriveByteForByteAfterEveryDump) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "SUB").c_str(), 0755), 0);
  const std::string digits = "0123456789";
  std::string longName;
  while (longName.size() < 200) longName += digits;
  const struct {
    std::string file;
    const char* kind;   // KWM, SMP, WAV (with the name) or SDS (none)
    std::string name;   // in the file
    std::string sent;
  } cases[] = {
      {"GRAND.KWM", "KWM", "Grand  Piano C3", "Grand  Piano C3"},
      {"LEAD.KWM", "KWM", std::string("  Lead\0 \0", 9), "  Lead"},
      {"BLANK.KWM", "KWM", "     ", "BLANK"},
      {"EMPTY.KWM", "KWM", "", "EMPTY"},
      {"HIGH.KWM", "KWM", "Caf\xC3\xA9 \x81\x7F\x01!", "Caf??" " ???" "!"},
      {"LONG.KWM", "KWM", longName, longName.substr(0, 127)},
      {"007 PIANO.WAV", "WAV", "", "007 PIANO"},
      {"HORN.WAV", "WAV", "Horn  Section 2", "Horn  Section 2"},  // its INAM
      {"MY.TAKE.SDS", "SDS", "", "MY.TAKE"},
      {"STRINGS.SMP", "SMP", "Strings 2", "Strings 2"},
      {"NONAME.SMP", "SMP", "", "NONAME"},
      {"SUB/HORN.WAV", "WAV", "", "HORN"},
  };
  std::vector<std::string> args = {"/DELAY", "0"};
  std::vector<std::vector<uint16_t>> sent;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::vector<uint16_t> words = Words(50 + static_cast<int>(i), static_cast<uint32_t>(i));
    const std::string kind = c.kind;
    if (kind == "KWM") {
      KwmFields fields;
      fields.name = c.name;
      WriteBytes(dir / c.file, KwmFile(fields, words));
      sent.push_back(words);
    } else if (kind == "SMP") {
      WriteSmpFile(dir / c.file, c.name, words);
      sent.push_back(FlipSign(words));
    } else if (kind == "WAV") {
      WriteBytes(dir / c.file, WavFile(16, 1, words, c.name));
      sent.push_back(FlipSign(words));
    } else {
      WriteSdsFile(dir / c.file, 16, words);
      sent.push_back(words);
    }
    args.push_back(c.file);
  }
  PtySampler sampler;
  RunResult r = SendTo(sampler, dir, args);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  sampler.With([&](SimulatedSampler& s) {
    const std::vector<ReceivedMessage> names = s.MessagesWithSubId(0x05);
    ASSERT_EQ(names.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].file);
      EXPECT_EQ(names[i].bytes, NameMessage(static_cast<uint16_t>(i), cases[i].sent));
      const SampleSlot& slot = s.slots[static_cast<uint16_t>(i)];
      EXPECT_TRUE(slot.filled);
      EXPECT_EQ(slot.samples, sent[i]);
      EXPECT_TRUE(slot.named);
      EXPECT_EQ(slot.name, cases[i].sent);
    }
    // Each name right after its dump's last packet, before the next dump header.
    for (size_t m = 0; m + 1 < s.messages.size(); ++m) {
      if (s.messages[m + 1].SubId() == 0x01 && m > 0) {
        EXPECT_EQ(s.messages[m].SubId(), 0x05) << m;
      }
    }
    EXPECT_EQ(s.checksumErrors + s.sequenceErrors + s.channelErrors + s.malformed, 0);
  });
}

// Samplers that take names, pass them over or answer them (3 ms after a name: well after
// the next header would go out at once), with and without /NONAME: the dumps and the
// output are the same, and /NONAME leaves exactly the name messages out of the stream.
TEST(SampleNames, NoNameLeavesThemOut) {
  TempDir dir;
  const std::vector<uint16_t> a = Words(100, 1), b = Words(50, 2);
  WriteBytes(dir / "A.KWM", KwmFile(KwmFields{}, a));
  WriteBytes(dir / "B.WAV", WavFile(16, 1, b));
  const struct {
    const char* what;
    NameHandling names;
    bool noName;
    int passedOver;
    uint8_t nameReply = 0;
  } cases[] = {
      {"stores names", NameHandling::kStore, false, 0},
      {"stores names, /NONAME", NameHandling::kStore, true, 0},
      {"ignores names", NameHandling::kIgnore, false, 2},
      {"ignores names, /NONAME", NameHandling::kIgnore, true, 0},
      {"CANCELs names", NameHandling::kRefuse, false, 2, kSubIdCancel},
      {"NAKs names", NameHandling::kRefuse, false, 2, kSubIdNak},
  };
  const std::string closedLoop = "Transfer: closed loop, 0 resends, slowest answer N ms.\n";
  const std::string output = kBanner +
                             "Sample 0: A.KWM\n"
                             "Written        100 samples\n"
                             "                 3 packets\n"
                             "               402 bytes\n" +
                             closedLoop +
                             "Sample 1: B.WAV\n"
                             "Written         50 samples\n"
                             "                 2 packets\n"
                             "               275 bytes\n" +
                             closedLoop;
  std::vector<Bytes> withNames;  // the messages of the first run
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtySampler sampler;
    sampler.With([&](SimulatedSampler& s) {
      s.names = c.names;
      s.nameReply = c.nameReply;
      s.nameReplyDelay = 0.003;
    });
    std::vector<std::string> args = {"/DELAY", "0", "A.KWM", "B.WAV"};
    if (c.noName) args.insert(args.begin(), "/noname");
    RunResult r = SendTo(sampler, dir, args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(SteadyOutput(r.out), output);
    sampler.With([&](SimulatedSampler& s) {
      std::vector<Bytes> messages;
      for (const ReceivedMessage& m : s.messages) messages.push_back(m.bytes);
      if (withNames.empty()) withNames = messages;
      std::vector<Bytes> expected;
      for (const Bytes& m : withNames) {
        if (!c.noName || m[3] != 0x05) expected.push_back(m);
      }
      EXPECT_EQ(messages, expected);
      EXPECT_EQ(s.slots[0].samples, a);
      EXPECT_EQ(s.slots[1].samples, FlipSign(b));
      const bool named = c.names == NameHandling::kStore && !c.noName;
      EXPECT_EQ(s.slots[0].named, named);
      EXPECT_EQ(s.slots[0].name, named ? "Test sample" : "");
      EXPECT_EQ(s.slots[1].name, named ? "B" : "");
      EXPECT_EQ(s.namesPassedOver, c.passedOver);
    });
  }
  ASSERT_EQ(withNames.size(), 2 + 5 + 2 + 2u);  // two headers, five packets, two names, the close
  EXPECT_EQ(withNames[4], NameMessage(0, "Test sample"));
  EXPECT_EQ(withNames[8], NameMessage(1, "B"));
}

// A restore of a backup: every file goes to the sample its name starts with.
TEST(SampleNumbersFromNames, EveryFileGoesToTheNumberItsNameStartsWith) {
  TempDir dir;
  const std::vector<uint16_t> piano = Words(60, 1), horn = Words(70, 2), kick = Words(80, 3),
                              last = Words(90, 4);
  WriteBytes(dir / "007 PIANO.WAV", WavFile(16, 1, piano));
  KwmFields hornFields;
  hornFields.name = "Horn section";
  WriteBytes(dir / "12-HORN.KWM", KwmFile(hornFields, horn));
  WriteSdsFile(dir / "0 KICK.SDS", 16, kick);
  KwmFields blank;
  blank.name = "   ";
  WriteBytes(dir / "16383.KWM", KwmFile(blank, last));
  PtySampler sampler;
  RunResult r = SendTo(sampler, dir,
                       {"/DELAY", "0", "/NUMBER", "from-name", "007 PIANO.WAV", "12-HORN.KWM",
                        "0 KICK.SDS", "16383.KWM"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line : {"Sample 7: 007 PIANO.WAV\n", "Sample 12: 12-HORN.KWM\n",
                           "Sample 0: 0 KICK.SDS\n", "Sample 16383: 16383.KWM\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  sampler.With([&](SimulatedSampler& s) {
    const struct {
      uint16_t number;
      std::vector<uint16_t> samples;
      std::string name;
    } slots[] = {
        // A file without a name of its own is named by what follows its number; one
        // with only a number goes unnamed, as a backup keeps an unnamed sample.
        {7, FlipSign(piano), "PIANO"},
        {12, horn, "Horn section"},
        {0, kick, "KICK"},
        {16383, last, ""},
    };
    ASSERT_EQ(s.slots.size(), std::size(slots));
    for (const auto& slot : slots) {
      SCOPED_TRACE(slot.number);
      EXPECT_EQ(s.slots[slot.number].header.number, slot.number);
      EXPECT_EQ(s.slots[slot.number].samples, slot.samples);
      EXPECT_EQ(s.slots[slot.number].name, slot.name);
    }
  });
}

// A name that gives no number, or one no dump header carries, refuses the run before
// anything is sent: one line, exit status 2, and the sampler hears nothing.
TEST(SampleNumbersFromNames, NamesWithoutAUsableNumberRefuseTheRun) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "2024").c_str(), 0755), 0);
  for (const char* file : {"007 PIANO.WAV", "PIANO.WAV", "16384 X.WAV", "00099999 X.WAV",
                           "2024/PIANO.WAV", "X5.WAV"}) {
    WriteBytes(dir / file, WavFile(16, 1, Words(10)));
  }
  const std::string none = "). Nothing was sent.\n";
  const struct {
    std::vector<std::string> files;
    std::string error;
  } cases[] = {
      {{"PIANO.WAV"}, "Error: No sample number at the start of the name (PIANO.WAV" + none},
      {{"007 PIANO.WAV", "PIANO.WAV"},
       "Error: No sample number at the start of the name (PIANO.WAV" + none},
      {{"2024/PIANO.WAV"},
       "Error: No sample number at the start of the name (2024/PIANO.WAV" + none},
      {{"X5.WAV"}, "Error: No sample number at the start of the name (X5.WAV" + none},
      {{"16384 X.WAV"},
       "Error: Sample number 16384 (16384 X.WAV) is above 16383. Nothing was sent.\n"},
      {{"007 PIANO.WAV", "00099999 X.WAV"},
       "Error: Sample number 99999 (00099999 X.WAV) is above 16383. Nothing was sent.\n"},
  };
  PtySampler sampler;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.back());
    std::vector<std::string> args = {"/NUMBER", "FROM-NAME"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    RunResult r = RunWithDevice("kwmsend", args, dir.path(), sampler.DevicePath());
    EXPECT_EQ(r.out, kBanner + c.error);
    EXPECT_EQ(r.exitCode, 2);
  }
  ::usleep(50000);
  sampler.With([](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
}

// The extended dump header on the wire, field by field in 7-bit groups, least significant
// first; the data packets and the name are those of any dump.
TEST(ExtendedDumpHeader, BeginsTheDumpWithExtended) {
  TempDir dir;
  KwmFields fields;
  fields.rate = 96000;
  fields.loopStart = 1000;
  fields.loopEnd = 2999;
  fields.loopType = 1;
  const std::vector<uint16_t> words = Words(3000);
  WriteBytes(dir / "PAD.KWM", KwmFile(fields, words));
  PtySampler sampler;
  sampler.With([](SimulatedSampler& s) { s.extendedHeaders = true; });
  RunResult r = SendTo(sampler, dir, {"/EXTENDED", "/CHANNEL", "2", "/NUMBER", "200", "PAD.KWM"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // 75 packets after a header of 34 bytes.
  EXPECT_EQ(SteadyOutput(r.out), kBanner +
                                     "Written       3000 samples\n"
                                     "                75 packets\n"
                                     "              9559 bytes\n"
                                     "Transfer: closed loop, 0 resends, slowest answer N ms.\n");
  const auto groups = [](Bytes& m, uint64_t value, int n) {
    for (int i = 0; i < n; ++i) m.push_back(static_cast<uint8_t>((value >> (7 * i)) & 0x7F));
  };
  Bytes header = {0xF0, 0x7E, 0x01, 0x05, 0x05};
  groups(header, 200, 2);
  header.push_back(16);
  groups(header, 96000, 4);
  groups(header, 0, 4);  // no fraction of a hertz
  groups(header, 3000, 5);
  groups(header, 1000, 5);
  groups(header, 2999, 5);
  header.push_back(0x01);  // alternating
  header.push_back(0x01);  // one channel
  header.push_back(0xF7);
  sampler.With([&](SimulatedSampler& s) {
    ASSERT_FALSE(s.messages.empty());
    EXPECT_EQ(s.messages.front().bytes, header);
    EXPECT_TRUE(s.MessagesWithSubId(0x01).empty());
    const SampleSlot& slot = s.slots[200];
    EXPECT_TRUE(slot.header.extended);
    EXPECT_EQ(slot.samples, words);
    EXPECT_EQ(slot.name, "Test sample");
    EXPECT_EQ(s.checksumErrors + s.sequenceErrors + s.channelErrors + s.malformed, 0);
  });
}

// Longer than a standard header states: refused before anything is sent without
// /EXTENDED. (The whole dump with /EXTENDED runs in memory: the sender's driver test.)
TEST(ExtendedDumpHeader, WithoutItASampleBeyondTwentyOneBitsIsRefused) {
  TempDir dir;
  KwmFields fields;
  fields.bits = 7;
  WriteBytes(dir / "LONG.KWM", KwmFile(fields, Words(2097152)));
  PtySampler sampler;
  RunResult r = RunWithDevice("kwmsend", {"LONG.KWM"}, dir.path(), sampler.DevicePath());
  EXPECT_EQ(r.out, kBanner + "Error: Illegal format (LONG.KWM).\n");
  EXPECT_EQ(r.exitCode, 2);
  ::usleep(50000);
  sampler.With([](SimulatedSampler& s) { EXPECT_TRUE(s.messages.empty()); });
}

}  // namespace
}  // namespace kwm::test
