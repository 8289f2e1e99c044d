// The sender's command line: help pages, the file argument, options and /PORT.
#include "sender/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sender/help_page.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/program_process.hpp"
#include "tests/support/simulated_sampler.hpp"
#include "tests/support/stop_match.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

const std::string kTop =
    "┌─────────────────────────────────────────────────────────────────────────────┐\n";
const std::string kTitle =
    "│ KwmSend v1.2       Transmit sample by MIDI                                  │\n";
const std::string kBottom =
    "└─────────────────────────────────────────────────────────────────────────────┘\n";

// The short help page: the boxed banner with the line of accepted formats. "?D", "?c" and "/NAME
// ?x" all give this page rather than the usage page.
std::string HelpBox() {
  return kTop + kTitle +
         "│ Sends SDS, KWM, WAV, AIFF, FLAC or SMP files as MIDI Sample Dumps           │\n" +
         kBottom + "\n";
}

// The full page is the short page followed by the usage text. It is expected when no file is given
// or a bare "?" appears. The trailing spaces on some lines must match byte for byte.
std::string UsagePage() {
  return HelpBox() +
         "Usage:  kwmsend  [/options]  file [file ...]\n"
         "\n"
         "Options:\n"
         "        /CHANNEL ch     set midi channel\n"
         "        /NUMBER no      set sample number\n"
         "        /NUMBER FROM-NAME  the number each file name starts with\n"
         "        /NONAME         send no sample name after the dump\n"
         "        /EXTENDED       send the extended dump header (long samples)\n"
         "\n"
         "        /FORMAT bits    change number of sigificant bits      \n"
         "\n"
         "        /LOOPSTART pos  set loop start point                  \n"
         "        /LOOPEND pos    set loop end point                    \n"
         "        /LOOPTYPE type  set loop type (FWD,ALT,NO)        \n"
         "        /MONO ch        send LEFT, RIGHT, MIX or channel n of several\n"
         "\n"
         "        /RATE hz        convert the sample rate (1000 to 192000)\n"
         "        /GAIN dB        change the level, refused if it clips\n"
         "        /NORMALIZE [dB] set the peak level (default 0 dBFS)\n"
         "        /DITHER         dither where bits are removed\n"
         "        Done in this order: /MONO, /RATE, /GAIN or /NORMALIZE, /FORMAT\n"
         "\n"
         "        /PORT $no       set MIDI port number\n"
         "        /DEVICE dev     set MIDI device: its number or part of its name\n"
         "        /DELAY ms       set pause per 600 samples (0 to 1000, default 50)\n"
         "        -l              list the MIDI devices with their numbers\n"
         "\n"
         "This program is part of the KWM toolkit, and will be incorporated into\n"
         "the KWM program version 1.1.\n";
}

// One run of kwmsend: its arguments and the exact standard output it must print.
struct LineCase {
  std::vector<std::string> args;
  std::string out;  // the whole standard output
};

// Every one of these ends before the MIDI interface is touched: the sampler on the
// device hears nothing, and the exit code is 0.
TEST(SenderCommandLine, HelpAndRefusalsEndBeforeAnythingIsSent) {
  // The box without the format line. It is printed before errors about files (an open failure, an
  // unknown format, a MIDI* name) but not before option errors, which print only the Error line.
  const std::string banner = kTop + kTitle + kBottom;
  // Option names are echoed upper-cased in "Unknown option" (/note gives /NOTE) but as typed in
  // value errors (/port, /channel). A word after /NONAME is taken as a file and named upper-cased,
  // as X.
  const std::vector<LineCase> cases = {
      {{}, UsagePage()},
      {{"/PORT", "$300"}, UsagePage()},
      {{"DRUM.SDS", "?"}, UsagePage()},
      {{"/NAME", "?x"}, HelpBox()},
      {{"?D"}, HelpBox()},
      {{"?c", "DRUM.SDS"}, HelpBox()},
      {{"COPY.SDS", "DRUM.KWM"}, banner + "Error: Unable to open file COPY.SDS.\n"},
      {{"/NUMBER", "5", "DRUM.KWM", "B.TXT"}, banner + "Error: Unknown fileformat (B.TXT).\n"},
      {{"/NAME", "X", "DRUM.SDS"}, "Error: Unknown option (/NAME).\n"},
      {{"/note", "X", "DRUM.SDS"}, "Error: Unknown option (/NOTE).\n"},
      {{"/CHANNELS", "2", "DRUM.SDS"}, "Error: Unknown option (/CHANNELS).\n"},
      {{"/AUDIO", "DRUM.SDS"}, "Error: Unknown option (/AUDIO).\n"},
      {{"/PORT", "65536", "DRUM.SDS"},
       "Error: Value in option /PORT must be in range 0 to 65535.\n"},
      // A value that starts with "-" is no value.
      {{"/port", "-1", "DRUM.SDS"}, "Error: Missing value in option /port.\n"},
      {{"/PORT", "+70000", "DRUM.SDS"},
       "Error: Value in option /PORT must be in range 0 to 65535.\n"},
      {{"/PORT", "x30", "DRUM.SDS"}, "Error: Value in option /PORT must be a number.\n"},
      {{"DRUM.SDS", "/PORT"}, "Error: Missing value in option /PORT.\n"},
      {{"/DELAY", "1001", "DRUM.SDS"},
       "Error: Value in option /DELAY must be in range 0 to 1000.\n"},
      {{"/channel", "17", "DRUM.SDS"},
       "Error: Value in option /channel must be in range 1 to 16.\n"},
      {{"/FORMAT", "29", "DRUM.SDS"}, "Error: Value in option /FORMAT must be in range 1 to 28.\n"},
      {{"/NUMBER", "16384", "DRUM.SDS"},
       "Error: Value in option /NUMBER must be in range 0 to 16383.\n"},
      {{"/NUMBER", "FROM-NAMES", "DRUM.SDS"}, "Error: Value in option /NUMBER must be a number.\n"},
      {{"/NUMBER", "FROM-NAME"}, UsagePage()},
      {{"/NONAME", "x", "DRUM.SDS"}, banner + "Error: Unknown fileformat (X).\n"},
      {{"/LOOPTYPE", "off", "DRUM.SDS"}, "Error: Illegal loop type. Must be FWD, ALT or NO.\n"},
      {{"mididrum.wav"}, banner + "Error: Filename can't be 'MIDI*.*'.\n"},
      {{"DRUM"}, banner + "Error: Unknown fileformat (DRUM).\n"},
      {{"take.midi"}, banner + "Error: Unknown fileformat (TAKE.MIDI).\n"},
      {{"DRUM.TXT"}, banner + "Error: Unknown fileformat (DRUM.TXT).\n"},
      {{"NOSUCH.KWM"}, banner + "Error: Unable to open file NOSUCH.KWM.\n"},
  };
  TempDir dir;
  // Files that a search for DRUM or a look at TAKE.MIDI could pick up, were either made.
  WriteBytes(dir / "DRUM.SDS", {0xF0});
  WriteBytes(dir / "DRUM.KWM", {0x00});
  WriteBytes(dir / "TAKE.MIDI", {0xF0});
  // MIDIDRUM.WAV exists, so "mididrum.wav" is refused by its upper-cased name and not because the
  // file is missing.
  WriteBytes(dir / "MIDIDRUM.WAV", {0x00});
  // The sampler sits behind the device path given to every run; once all cases are done it must
  // have received nothing.
  PtySampler sampler;
  for (const LineCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // Each case runs the built program in the temporary directory with the sampler's device path.
    RunResult r = RunWithDevice("kwmsend", c.args, dir.path(), sampler.DevicePath());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    // The expected exit code follows from the expected output: 2 when it holds "Error: ",
    // otherwise 0, so help pages exit with 0.
    EXPECT_EQ(r.exitCode, c.out.find("Error: ") != std::string::npos ? 2 : 0);
  }
  ::usleep(50000);
  sampler.With([](SimulatedSampler& s) {
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.strayBytes, 0);
  });
}

// The parser in the test process, for what it stores.
class SenderParser : public ::testing::Test {
 protected:
  // Parses; false when the line stopped the run instead (help or error), kept in `stop`.
  bool Parse(std::initializer_list<std::string_view> args) {
    // A failed Result carries the Stop (help page or error) in place of a parsed line.
    Result<SenderCommandLine> parsed = ParseSenderCommandLine(ArgumentList(args));
    if (!parsed.ok()) {
      stop = parsed.stop();
      return false;
    }
    // `line` is replaced only on success, so after a failed Parse it still holds the last
    // successful parse.
    line = std::move(*parsed);
    return true;
  }
  // The host's clock and keyboard drive the port driver below, and its console text shows whether
  // parsing printed anything.
  FakeHost host;
  SenderCommandLine line;
  Stop stop;
};

TEST_F(SenderParser, PortGivesTheInterfaceBase) {
  // Before any Parse the default line already has the base 0x330. "$300" is hexadecimal, giving
  // 0x300 = 768.
  EXPECT_EQ(line.portBase, 0x330);
  ASSERT_TRUE(Parse({"/port", "$300", "DRUM.SDS"}));
  EXPECT_EQ(line.portBase, 768);
  // The driver moves its interface there.
  FakeMidiPort port(host.clock);
  MidiPort midi(port, host.clock, host.keyboard);
  midi.SetMidiPort(line.portBase);
  // The data port sits at the base, while status and command share base + 1, here 769.
  EXPECT_EQ(midi.state.dataPort, 768);
  EXPECT_EQ(midi.state.statusPort, 769);
  EXPECT_EQ(midi.state.commandPort, 769);
  // /PORT belongs to no group.
  EXPECT_FALSE(line.options.headerEdit);
  EXPECT_FALSE(line.options.rewriteEdit);
}

TEST_F(SenderParser, OptionsAndFileInAnyOrder) {
  // The file may stand between options. "-D" is accepted and is not taken as a file, so only
  // DRUM.WAV is a source.
  ASSERT_TRUE(Parse({"/FORMAT", "8", "-D", "drum.wav", "/looptype", "alt", "/CHANNEL", "3",
                     "/NUMBER", "7", "/NUMBER", "$10", "/LOOPSTART", "2147483647"}));
  ASSERT_EQ(line.sourceNames.size(), 1u);
  EXPECT_EQ(line.sourceNames[0].str(), "DRUM.WAV");
  const Options& o = line.options;
  EXPECT_TRUE(o.rewriteEdit);  // set although the file comes after /FORMAT
  EXPECT_TRUE(o.headerEdit);
  EXPECT_TRUE(o.formatGiven);
  EXPECT_EQ(o.values.bits, 8);
  EXPECT_TRUE(o.loopTypeGiven);
  // "alt" in lower case gives loop type 1, and channel 3 is stored as 2, counted from zero.
  EXPECT_EQ(o.values.loopType, 1);
  EXPECT_EQ(o.values.channel, 2);
  EXPECT_EQ(o.values.number, 16);  // the last of two
  // 2147483647, the largest 32-bit signed value, is accepted for /LOOPSTART.
  EXPECT_EQ(o.values.loopStart, 2147483647);
  EXPECT_FALSE(o.nameGiven || o.noteGiven || o.audio || o.data);
}

// /NUMBER takes a number or FROM-NAME, in any case; the last one given counts.
TEST_F(SenderParser, NumberFromNameNoNameAndExtended) {
  // A later number clears fromName, but a later FROM-NAME leaves an earlier number's value and
  // numberGiven in place, as the fourth and fifth rows show.
  const struct {
    std::vector<std::string> args;
    bool fromName;
    bool numberGiven;
    uint16_t number;
  } cases[] = {
      {{"/NUMBER", "FROM-NAME"}, true, false, 0},
      {{"/number", "from-name"}, true, false, 0},
      {{"/NUMBER", "From-Name"}, true, false, 0},
      {{"/NUMBER", "FROM-NAME", "/NUMBER", "5"}, false, true, 5},
      {{"/NUMBER", "5", "/NUMBER", "FROM-NAME"}, true, true, 5},
      {{"/NUMBER", "$10"}, false, true, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    // A name with a space and leading digits stays one argument. It is already upper-case, so
    // str() returns it unchanged.
    args.push_back("007 PIANO.WAV");
    Result<SenderCommandLine> parsed = ParseSenderCommandLine(ArgumentList(args));
    ASSERT_TRUE(parsed.ok()) << DescribeStop(parsed.stop());
    line = std::move(*parsed);
    EXPECT_EQ(line.options.numberFromName, c.fromName);
    EXPECT_EQ(line.options.numberGiven, c.numberGiven);
    EXPECT_EQ(line.options.values.number, c.number);
    EXPECT_FALSE(line.options.noName || line.options.extendedHeader);
    ASSERT_EQ(line.sourceNames.size(), 1u);
    EXPECT_EQ(line.sourceNames[0].str(), "007 PIANO.WAV");
  }
  // /NONAME and /EXTENDED are matched in any case and on either side of the file, and they mark
  // neither edit group.
  ASSERT_TRUE(Parse({"/noname", "A.WAV", "/Extended"}));
  EXPECT_TRUE(line.options.noName);
  EXPECT_TRUE(line.options.extendedHeader);
  EXPECT_FALSE(line.options.headerEdit || line.options.rewriteEdit);
  EXPECT_EQ(line.sourceNames.size(), 1u);
}

TEST_F(SenderParser, AbsolutePathIsTheFile) {
  ASSERT_TRUE(Parse({"/tmp/x/drum.kwm"}));
  ASSERT_EQ(line.sourceNames.size(), 1u);
  // The whole path is upper-cased, its directories included.
  EXPECT_EQ(line.sourceNames[0].str(), "/TMP/X/DRUM.KWM");
}

TEST_F(SenderParser, SeveralFilesInTheirOrder) {
  // The files keep their order on the line, and an option between them does not split them.
  ASSERT_TRUE(Parse({"b.wav", "/NUMBER", "10", "a.sds", "C.KWM"}));
  ASSERT_EQ(line.sourceNames.size(), 3u);
  EXPECT_EQ(line.sourceNames[0].str(), "B.WAV");
  EXPECT_EQ(line.sourceNames[1].str(), "A.SDS");
  EXPECT_EQ(line.sourceNames[2].str(), "C.KWM");
  EXPECT_EQ(line.options.values.number, 10);
}

// "-l" needs no file; /DEVICE without "-l" still needs one. A device's path is no file.
TEST_F(SenderParser, DeviceListAndDeviceChoice) {
  // "-l" needs no file; it asks for the list and leaves sourceNames empty.
  ASSERT_TRUE(Parse({"-l"}));
  EXPECT_TRUE(line.device.list);
  EXPECT_TRUE(line.sourceNames.empty());
  // A value starting with "/" after /DEVICE is the device and is not read as a file or an option.
  ASSERT_TRUE(Parse({"/DEVICE", "/dev/snd/midiC1D0", "A.KWM"}));
  EXPECT_FALSE(line.device.list);
  EXPECT_TRUE(line.device.deviceGiven);
  EXPECT_EQ(line.device.device.view(), "/dev/snd/midiC1D0");
  ASSERT_EQ(line.sourceNames.size(), 1u);
  EXPECT_EQ(line.sourceNames[0].str(), "A.KWM");
  // /DEVICE with no file stops with the same "?" help as an empty line.
  EXPECT_FALSE(Parse({"/DEVICE", "2"}));
  EXPECT_TRUE(SameStop(stop, HelpStop("?")));
}

TEST_F(SenderParser, HelpWinsOverLaterErrors) {
  // A trailing "?" wins over the unknown /NAME before it, and parsing prints nothing to the
  // console itself.
  EXPECT_FALSE(Parse({"/NAME", "x", "A.SDS", "B.SDS", "?"}));
  EXPECT_TRUE(SameStop(stop, HelpStop("?")));
  EXPECT_EQ(host.console.Text(), "");
}

// "--help" wins over everything, "--version" is the version line; each stops with status 0.
TEST_F(SenderParser, ConventionalFlagsComeFirst) {
  // "--help" gives the "?" stop even after an unknown option.
  EXPECT_FALSE(Parse({"/NAME", "x", "--help"}));
  EXPECT_TRUE(SameStop(stop, HelpStop("?")));
  // "--version" stops with the version notice even when a file is given.
  EXPECT_FALSE(Parse({"A.SDS", "--version"}));
  EXPECT_TRUE(SameStop(stop, NoticeStop("kwmsend 1.2")));
}

// The usage line names the program as it was started.
TEST(SenderHelp, UsageCarriesTheProgramName) {
  FakeHost host;
  // The name passed in takes kwmsend's place in the usage line.
  ShowSenderHelp(host.console, "send2", "?");
  EXPECT_NE(host.console.Text().find("Usage:  send2  [/options]  file [file ...]\n"),
            std::string::npos);
  FakeHost other;
  // "?D" gives only the short page, with no usage text.
  ShowSenderHelp(other.console, "send2", "?D");
  EXPECT_EQ(other.console.Text(), HelpBox());
}

}  // namespace
}  // namespace kwm::test
