/*
 * Checks how ShowHeader lays out a sample header on a console. Show writes a zero-filled file of a
 * chosen size, runs ShowHeader on a FakeHost's recording console and, when the outcome is a stop,
 * reports it the way the driver does, so the error text joins the captured lines. Tests compare
 * whole line lists, or pick single values with ValueOf, across format tags, rounding of the
 * playing time, loop types, channel words and SMP extras. Two tests look at the writes themselves:
 * dotted numbers and file texts go out in calls of their own, and a real terminal console turns
 * the code page 437 dot into the UTF-8 middle dot. NoteName is checked on its own at the end.
 */
#include "converter/header_display.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/stop_report.hpp"
#include "platform/files.hpp"
#include "platform/terminal_console.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

// A number as the display shows it: right-aligned in 11 columns, filled with the code
// page 437 middle dot.
std::string D(const std::string& digits) {
  // D("16") gives nine dots and then 16. Callers pass at most 11 digits; the wider values in the
  // time test are written out whole instead.
  return std::string(11 - digits.size(), kMiddleDot) + digits;
}

// What one Show call left behind: the finished lines, every Write call with its text, row and
// attribute, and the exit status of a stop.
struct Display {
  std::vector<std::string> lines;
  std::vector<test::FakeConsole::WriteCall> writes;
  int exitCode = -1;  // the status of the stop the display gave back
};

// Shows the header of a file of fileBytes bytes.
Display Show(const SampleHeader& header, const SmpExtras& extras, const FormatTag& tag,
             const Options& options, size_t fileBytes = 100) {
  test::TempDir dir;
  // The bytes are all zero because only their count matters: the file line reports the size of the
  // open file, as the 1234-byte case shows.
  test::WriteBytes(dir / "SAMPLE", std::vector<unsigned char>(fileBytes, 0));
  platform::File file = platform::OpenForReading(dir / "SAMPLE");
  EXPECT_TRUE(file.IsOpen());

  test::FakeHost host;
  test::FakeConsole& console = host.console;
  Display shown;
  // A stop is reported as the program's driver reports it, after the lines.
  const Outcome outcome = ShowHeader(console, header, extras, "PIANO." + tag, tag, file, options);
  // A passing outcome leaves -1, so a test can tell "no stop" apart from a stop with status 0; no
  // help callback is given and the program name is KWM.
  if (!outcome.ok()) shown.exitCode = ReportStop(outcome.stop(), console, nullptr, "KWM");
  // The lines are taken after the report, so a stop's message comes last.
  shown.lines = console.FinishedLines();
  shown.writes = console.writes;
  return shown;
}

Options DataOptions() {
  Options options;
  options.data = true;
  return options;
}

// A mono 16-bit header whose 88200 samples at 44100 Hz give 2000 msec; stored MIDI channel 0 is
// shown as 1.
SampleHeader PianoHeader() {
  SampleHeader h;
  h.name = "Grand piano";
  h.version = 2;
  h.note = "Low C";
  h.channel = 0;
  h.number = 12;
  h.bits = 16;
  h.rate = 44100;
  h.length = 88200;
  h.loopStart = 100;
  h.loopEnd = 88199;
  h.loopType = LoopForward;
  h.channels = 1;
  return h;
}

TEST(ShowHeader, EachKindShowsItsOwnLines) {
  const SampleHeader h = PianoHeader();
  SmpExtras extras;
  // InitSmpExtras fills the SMP-only fields from the header; the SMP case below expects the loop
  // count to read 65535 afterwards.
  InitSmpExtras(extras, h);
  extras.playbackNote = 60;

  // Shared by every tag. Time is length over rate in msec: 88200 / 44100 * 1000 = 2000.
  const std::vector<std::string> formatLines = {
      "        Format: " + D("16") + " bit",
      "          Rate: " + D("44100") + " Hz",
      "        Length: " + D("88200") + " samples",
      "          Time: " + D("2000") + " msec",
  };
  const std::vector<std::string> loopLines = {
      "",
      "    Loop start: " + D("100"),
      "      Loop end: " + D("88199"),
      "     Loop type: Foreward",
  };
  // Flattens the blocks of one expected page into a single line list.
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  // The blocks differ per tag. WAV has the name and channels. SDS has the MIDI channel and number
  // but no name. KWM adds the version to the file line and shows name, note and the MIDI block.
  // SMP ends with the loop count and the playback note, where 60 reads C5.
  const struct {
    FormatTag tag;
    std::vector<std::string> expected;
  } cases[] = {
      {kTagWav, join({{"", "          File: PIANO.WAV (100 bytes)", ""},
                      {"   Sample name: Grand piano", ""},
                      formatLines,
                      {"", "      Channels: " + D("1") + " (mono)"}})},
      {kTagSds, join({{"", "          File: PIANO.SDS (100 bytes)", ""},
                      {"  MIDI channel: " + D("1"), " Sample number: " + D("12"), ""},
                      formatLines,
                      loopLines})},
      {kTagKwm, join({{"", "          File: PIANO.KWM  ver.2 (100 bytes)", ""},
                      {"   Sample name: Grand piano", "          Note: Low C", ""},
                      {"  MIDI channel: " + D("1"), " Sample number: " + D("12"), ""},
                      formatLines,
                      loopLines})},
      {kTagSmp, join({{"", "          File: PIANO.SMP (100 bytes)", ""},
                      {"   Sample name: Grand piano", "          Note: Low C", ""},
                      formatLines,
                      loopLines,
                      {"    Loop count: " + D("65535"), "", " Playback note: C5"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    SampleHeader shownHeader = h;
    // A WAV file without smpl chunk reads without loop; with one it shows the loop lines.
    if (c.tag == kTagWav) shownHeader.loopType = LoopOff;
    Display shown = Show(shownHeader, extras, c.tag, DataOptions());
    EXPECT_EQ(shown.lines, c.expected);
    // No case may end in a stop.
    EXPECT_EQ(shown.exitCode, -1);
  }
}

TEST(ShowHeader, WithoutDataOnlyTheFileLine) {
  // Options{} leaves data off, so only the blank line and the file line appear, with the given
  // 1234 bytes.
  Display shown = Show(PianoHeader(), SmpExtras{}, kTagKwm, Options{}, 1234);
  EXPECT_EQ(shown.lines,
            (std::vector<std::string>{"", "          File: PIANO.KWM  ver.2 (1234 bytes)"}));
}

TEST(ShowHeader, AudioEndsWithTheMessageAfterTheLines) {
  Options audioOnly;
  audioOnly.audio = true;
  SampleHeader wav = PianoHeader();
  wav.name.Clear();  // a WAV file without a name: no name lines
  wav.loopType = LoopOff;
  Display shown = Show(wav, SmpExtras{}, kTagWav, audioOnly);
  // Showing audio ends in a stop of status 2, whose message follows the lines already shown.
  EXPECT_EQ(shown.exitCode, 2);
  EXPECT_EQ(shown.lines, (std::vector<std::string>{"", "          File: PIANO.WAV (100 bytes)",
                                                   "Error: Sorry, not implemented."}));

  Options audioAndData = DataOptions();
  audioAndData.audio = true;
  shown = Show(wav, SmpExtras{}, kTagWav, audioAndData);
  EXPECT_EQ(shown.exitCode, 2);
  // Ten lines: blank, file, blank, four format lines, blank, channels, then the error. The unnamed
  // WAV drops both the name line and the blank after it.
  ASSERT_EQ(shown.lines.size(), 10u);
  EXPECT_EQ(shown.lines[8], "      Channels: " + D("1") + " (mono)");
  EXPECT_EQ(shown.lines[9], "Error: Sorry, not implemented.");
}

// The value written after a label, for the one line that starts with it.
std::string ValueOf(const Display& shown, const std::string& label) {
  // rfind at position 0 is a prefix test. A label seen twice fails the test and, like a missing
  // one, returns "(no line)".
  std::string found;
  int count = 0;
  for (const auto& line : shown.lines) {
    if (line.rfind(label, 0) == 0) {
      found = line.substr(label.size());
      ++count;
    }
  }
  EXPECT_LE(count, 1) << label;
  return count == 1 ? found : "(no line)";
}

TEST(ShowHeader, PlayingTimeRoundsHalfAwayFromZero) {
  // 1/16 s is 62.5 msec and shows as 63; -1/16 shows as -63; 1/3 gives 333.3 and shows 333; 2/3
  // gives 666.7 and shows 667.
  const struct {
    int32_t length, rate;
    std::string shown;
  } cases[] = {
      {100, 100, D("1000") + " msec"},
      {1, 3, D("333") + " msec"},
      {1, 16, D("63") + " msec"},
      {2, 3, D("667") + " msec"},
      {0, 44100, D("0") + " msec"},
      {-1, 16, D("-63") + " msec"},
      // Larger than 32 bits: shown whole, wider than the column.
      {2147483647, 1, "2147483647000 msec"},
      {2147483647, -1, "-2147483647000 msec"},
      // No rate, no playing time.
      {1000, 0, "unknown"},
      {0, 0, "unknown"},
  };
  for (const auto& c : cases) {
    SampleHeader h = PianoHeader();
    h.length = c.length;
    h.rate = c.rate;
    // The WAV tag keeps the page short; only the Time line is read.
    Display shown = Show(h, SmpExtras{}, kTagWav, DataOptions());
    EXPECT_EQ(ValueOf(shown, "          Time: "), c.shown) << c.length << " / " << c.rate;
    EXPECT_EQ(shown.exitCode, -1);
  }
}

// WAV and AIFF files keep a name in a chunk of their own: its line shows only when the
// file has one, the note never.
TEST(ShowHeader, WavAndAiffShowTheNameWhenTheFileHasOne) {
  // AIFF has no tag constant here, so one is built from its text.
  for (const FormatTag& tag : {kTagWav, FormatTag("AIFF")}) {
    SCOPED_TRACE(tag);
    SampleHeader h = PianoHeader();
    h.loopType = LoopOff;
    h.name = "Piano C3";
    Display named = Show(h, SmpExtras{}, tag, DataOptions());
    ASSERT_GE(named.lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(named.lines.begin() + 2, named.lines.begin() + 5),
              (std::vector<std::string>{"", "   Sample name: Piano C3", ""}));
    EXPECT_EQ(ValueOf(named, "          Note: "), "(no line)");
    h.name.Clear();
    Display unnamed = Show(h, SmpExtras{}, tag, DataOptions());
    EXPECT_EQ(ValueOf(unnamed, "   Sample name: "), "(no line)");
    // Removing the name removes two lines: the name line and the blank after it.
    EXPECT_EQ(unnamed.lines.size() + 2, named.lines.size());
  }
}

TEST(ShowHeader, LoopTypesChannelsAndMidiChannel) {
  const struct {
    // Only 0, 1 and 127 have words; any other value is shown as Unknown followed by its number.
    uint8_t loopType;
    std::string text;
  } loopTypes[] = {{0, "Foreward"},
                   {1, "Alternating"},
                   {127, "No loop"},
                   {2, "Unknown (2)"},
                   {255, "Unknown (255)"}};
  for (const auto& c : loopTypes) {
    SampleHeader h = PianoHeader();
    h.loopType = c.loopType;
    EXPECT_EQ(ValueOf(Show(h, SmpExtras{}, kTagSds, DataOptions()), "     Loop type: "), c.text);
  }

  // One, two and four channels get a word. Any other count keeps its dotted number followed by a
  // single space.
  const struct {
    uint8_t channels;
    std::string text;
  } channelWords[] = {{1, D("1") + " (mono)"},
                      {2, D("2") + " (stereo)"},
                      {4, D("4") + " (quadro)"},
                      {3, D("3") + " "},
                      {0, D("0") + " "}};
  for (const auto& c : channelWords) {
    SampleHeader h = PianoHeader();
    h.channels = c.channels;
    EXPECT_EQ(ValueOf(Show(h, SmpExtras{}, kTagWav, DataOptions()), "      Channels: "), c.text);
  }

  SampleHeader h = PianoHeader();
  // Stored channel 15 is shown one higher, as 16.
  h.channel = 15;
  EXPECT_EQ(ValueOf(Show(h, SmpExtras{}, kTagKwm, DataOptions()), "  MIDI channel: "), D("16"));
}

TEST(ShowHeader, SmpExtrasShowOnlyWhatIsSet) {
  SmpExtras extras;
  // Only the loop count and playback note are set, so the lines for other loops, SMPTE offset and
  // cycle size stay out; note 64 shows as E5.
  extras.loopCount = 3;
  extras.playbackNote = 64;
  Display plain = Show(PianoHeader(), extras, kTagSmp, DataOptions());
  EXPECT_EQ(ValueOf(plain, "    Loop count: "), D("3"));
  EXPECT_EQ(ValueOf(plain, "   Other loops: "), "(no line)");
  EXPECT_EQ(ValueOf(plain, "  SMPTE offset: "), "(no line)");
  EXPECT_EQ(ValueOf(plain, "    Cycle size: "), "(no line)");
  EXPECT_EQ(ValueOf(plain, " Playback note: "), "E5");

  // A loop counts once its start is set, 0 included, so these two set loops give Other loops 2.
  // Playback note 0 shows as C0.
  extras.loops[1].start = 0;
  extras.loops[6].start = 5000;
  extras.smpteOffset = -25;
  extras.cycleSize = 441;
  extras.playbackNote = 0;
  Display full = Show(PianoHeader(), extras, kTagSmp, DataOptions());
  // The last six lines are loop count, other loops, blank, SMPTE offset, cycle size and playback
  // note. Offset and cycle size carry no dot padding.
  const std::vector<std::string> tail(full.lines.end() - 6, full.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"    Loop count: " + D("3"),
                                            "   Other loops: " + D("2"), "", "  SMPTE offset: -25",
                                            "    Cycle size: 441", " Playback note: C0"}));
}

TEST(ShowHeader, FileTextsAndDottedNumbersAreWrittenOnTheirOwn) {
  // The console judges each Write whole: a name from the file, or a number filled with
  // code page 437 dots, must not share a call with the UTF-8 texts around it.
  SampleHeader h = PianoHeader();
  h.name = "Bad\x1b[2J name";
  h.note = "\xFA\xFA dots";
  Display shown = Show(h, SmpExtras{}, kTagKwm, DataOptions());
  std::vector<std::string> texts;
  for (const auto& write : shown.writes) texts.push_back(write.text);
  // Each of these texts must appear as one whole Write of its own.
  EXPECT_NE(std::find(texts.begin(), texts.end(), h.name.str()), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), h.note.str()), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "PIANO.KWM"), texts.end());
  for (const auto& text : texts) {
    // Skips writes without a dot, and the note, whose dots come from the file. Every other dotted
    // write must hold nothing but digits, minus signs and dots.
    if (text.find(kMiddleDot) == std::string::npos || text == h.note.str()) continue;
    EXPECT_EQ(text.find_first_not_of("0123456789-" + std::string(1, kMiddleDot)), std::string::npos)
        << text;
  }
}

TEST(ShowHeader, ThroughTheRealConsoleDotsShowAsMiddleDots) {
  test::TempDir dir;
  test::WriteBytes(dir / "A.WAV", std::vector<unsigned char>(44, 0));
  platform::File file = platform::OpenForReading(dir / "A.WAV");
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  {
    // The console writes into the pipe's write end, so its raw output can be read back.
    platform::TerminalConsole console(pipeFds[1], false, false);
    SampleHeader h = PianoHeader();
    h.rate = 8000;
    EXPECT_TRUE(ShowHeader(console, h, SmpExtras{}, "A.WAV", kTagWav, file, DataOptions()).ok());
  }
  // The console is destroyed at the end of the inner block, before the write end is closed.
  // Closing it lets read return 0, which ends the loop below.
  close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipeFds[0]);
  // 8000 has 4 digits, so 7 middle dots precede it, now in UTF-8.
  EXPECT_NE(out.find("          Rate: ·······8000 Hz\n"), std::string::npos) << out;
  EXPECT_NE(out.find("          File: A.WAV (44 bytes)\n"), std::string::npos) << out;
}

TEST(NoteName, NameAndOctave) {
  const struct {
    int note;
    const char* name;
  } cases[] = {{60, "C5"},  {64, "E5"}, {0, "C0"},     {127, "G10"},
               {61, "C#5"}, {11, "B0"}, {255, "D#21"}, {70, "A#5"}};
  // The octave is note / 12 and the name is note % 12 counted from C: 61 gives C#5, 127 gives G10,
  // and 255 = 21*12 + 3 gives D#21.
  for (const auto& c : cases) EXPECT_EQ(NoteName(c.note), c.name) << c.note;
}

}  // namespace
}  // namespace kwm
