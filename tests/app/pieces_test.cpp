/*
 * Checks small application helpers one at a time: date and count text, file-name tags and stems,
 * the overwrite mark, finding a source's extension on disk, reading a source header's note,
 * applying option edits and width rules to a SampleHeader, and creating a temporary file. Cases
 * that touch the disk write into a TempDir. Where the FakeHost console is checked, it must stay
 * empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/run_report.hpp"
#include "app/source_steps.hpp"
#include "formats/file_source.hpp"
#include "app/date_text.hpp"
#include "app/file_names.hpp"
#include "app/header_edits.hpp"
#include "app/temporary_file.hpp"
#include "platform/files.hpp"
#include "tests/support/sample_files.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

// The day has no padding, but the year is right-aligned in four columns, so 999 gets an extra
// space in front.
TEST(DateText, MonthDayWithoutPaddingAndFourColumnYear) {
  EXPECT_EQ(DateText({1994, 3, 5}), "Mar 5 1994");
  EXPECT_EQ(DateText({2026, 12, 13}), "Dec 13 2026");
  EXPECT_EQ(DateText({999, 1, 1}), "Jan 1  999");
  EXPECT_EQ(ConvertedNote({1994, 3, 5}), "Converted by KWM: Mar 5 1994");
}

// The number is right-aligned in eight columns; a longer number prints whole, and 5000000000
// prints without loss.
TEST(SummaryNumber, RightAlignedInEightColumnsNeverCut) {
  EXPECT_EQ(SummaryNumber(41), "      41");
  EXPECT_EQ(SummaryNumber(0), "       0");
  EXPECT_EQ(SummaryNumber(123456789), "123456789");
  EXPECT_EQ(SummaryNumber(5000000000), "5000000000");
}

// The tag is what follows the last dot of the last path part, cut to four characters. A trailing
// dot, no dot at all, or a dot only in a directory gives "".
TEST(FileNames, TagsAndTheOverwriteMark) {
  const struct {
    const char* name;
    const char* tag;
  } cases[] = {
      {"A.WAV", "WAV"}, {"B.WAVE", "WAVE"}, {"C.ABCDE", "ABCD"}, {"D", ""},
      {"A.", ""},       {"X.Y.SDS", "SDS"}, {"DIR.X/A", ""},     {"MIDI", ""},
      {"/TMP/TAKES.D/B.SDS", "SDS"},
  };
  for (const auto& c : cases) EXPECT_EQ(TagOfName(c.name), c.tag) << c.name;

  // TakeOverwriteMark removes one trailing "!" and reports whether it was there; a second call, or
  // a call on an empty name, finds none.
  Text name = "B.SDS!";
  EXPECT_TRUE(TakeOverwriteMark(name));
  EXPECT_EQ(name.view(), "B.SDS");
  EXPECT_FALSE(TakeOverwriteMark(name));
  Text empty;
  EXPECT_FALSE(TakeOverwriteMark(empty));
}

// Everything after the stem and its dot is the extension, so "piano.b.wav" gives "B.WAV". The
// upper-cased name still finds the lower-case file, and a single match prints nothing.
TEST(FileNames, TheExtensionIsEverythingAfterTheStem) {
  FakeHost host;
  TempDir dir;
  WriteBytes(dir / "piano.b.wav", {});
  ExtensionSearch search = FindSourceExtension(host.console, UpperCase(dir / "piano"));
  EXPECT_EQ(search.matches, 1);
  EXPECT_EQ(search.extension, "B.WAV");
  EXPECT_EQ(host.console.Text(), "");
}

// Only the last path part counts, and only its last extension is removed. A name that is all
// extension stays whole, and a path ending in "/" has an empty stem.
TEST(FileStem, TheFilesOwnNameWithoutExtension) {
  const struct {
    const char* path;
    const char* stem;
  } cases[] = {
      {"PIANO.WAV", "PIANO"},
      {"007 PIANO.WAV", "007 PIANO"},
      {"/TMP/BACKUP/007 PIANO.WAV", "007 PIANO"},
      {"MY.TAKE.SDS", "MY.TAKE"},   // only the last extension goes
      {"TAKES.D/HORN", "HORN"},     // a dot in a directory is no extension
      {"NOEXT", "NOEXT"},
      {".WAV", ".WAV"},             // all extension: kept whole
      {"DIR/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileStem(c.path), c.stem) << c.path;
}

// kwm gives a sample from a file without a note its "Converted by" line, kwmsend the
// default; a file with a note keeps its own, even an empty one. kwmsend reads every file
// into one header, so a note must not stay behind from the file before.
TEST(SourceHeader, AFileWithoutANoteGetsTheNoteTheCallerGives) {
  FakeHost host;
  TempDir dir;
  const std::string converted = ConvertedNote({1994, 3, 5});
  const Bytes data = Pcm16(Ramp(4));
  // There are two KWM files, one with a note and one with an empty note; the WAV and SDS files
  // carry no note.
  WriteBytes(dir / "TAKE.KWM", KwmFile("Take", "Third take", 16, 4, data));
  WriteBytes(dir / "BLANK.KWM", KwmFile("Blank", "", 16, 4, data));
  WriteBytes(dir / "TAKE.WAV", Wav16(Ramp(4)));
  WriteBytes(dir / "TAKE.SDS", SdsFile(16, 4, 0));
  const struct {
    const char* file;
    std::string noteWhenNone;
    std::string expected;
  } cases[] = {
      {"TAKE.KWM", converted, "Third take"},     {"TAKE.WAV", converted, converted},
      {"BLANK.KWM", converted, ""},              {"TAKE.SDS", converted, converted},
      {"TAKE.KWM", std::string(kDefaultNote), "Third take"},
      {"TAKE.WAV", std::string(kDefaultNote), "[KWM]"},
  };
  // One header for every file in turn, as kwmsend reads its files: each case follows one
  // that left another note in it.
  SampleHeader header;
  SmpExtras extras;
  // The cases run in order over the one header. BLANK.KWM follows TAKE.WAV, which left the
  // converted note behind, so its "" shows that an empty note overwrites it.
  for (const auto& c : cases) {
    const Text name(dir / c.file);
    platform::File file = platform::OpenForReading(name);
    ASSERT_TRUE(file.IsOpen()) << c.file;
    ASSERT_TRUE(
        ReadSourceHeader(TagOfName(name), file, header, extras, 600, name, c.noteWhenNone).ok());
    EXPECT_EQ(header.note.view(), c.expected) << c.file << " given " << c.noteWhenNone;
  }
}

// Only channel, loop end and name are marked as given. So number keeps its 7, and every unmarked
// field stays as it was read.
TEST(HeaderEdits, GivenOptionsReplaceTheirFieldsOnly) {
  SampleHeader source;
  source.name = "old";
  source.note = "note";
  source.channel = 2;
  source.number = 7;
  source.bits = 12;
  source.loopStart = 1;
  source.loopEnd = 9;
  source.loopType = LoopOff;
  Options options;
  options.channelGiven = options.loopEndGiven = options.nameGiven = true;
  options.values.channel = 15;
  options.values.loopEnd = 4;
  options.values.name = "new";
  options.values.number = 99;  // not given: ignored
  SampleHeader header = source;
  ApplyOptionEdits(options, header);
  EXPECT_EQ(header.name.view(), "new");
  EXPECT_EQ(header.note.view(), "note");
  EXPECT_EQ(header.channel, 15);
  EXPECT_EQ(header.number, 7);
  EXPECT_EQ(header.bits, 12);
  EXPECT_EQ(header.loopStart, 1);
  EXPECT_EQ(header.loopEnd, 4);
  EXPECT_EQ(header.loopType, LoopOff);
}

// SDS raises widths under 8 to 8, SMP makes every width 16, and KWM and WAV keep the width they
// get.
TEST(HeaderEdits, WidthRulesOfTheDestinationKind) {
  const struct {
    const char* tag;
    uint8_t bits, expected;
  } cases[] = {
      {"SDS", 4, 8},   {"SDS", 8, 8}, {"SDS", 24, 24}, {"SMP", 8, 16},
      {"SMP", 24, 16}, {"KWM", 4, 4}, {"WAV", 24, 24},
  };
  for (const auto& c : cases) {
    SampleHeader header;
    header.bits = c.bits;
    ApplyWidthRules(c.tag, header);
    EXPECT_EQ(header.bits, c.expected) << c.tag << " " << int{c.bits};
  }
}

TEST(TemporaryFile, FirstFreeNumberInTheEditedFilesDirectory) {
  FakeHost host;
  TempDir dir;
  // The subdirectory shows that the temporary file is created in the edited file's own directory.
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  // KWM$TEMP.000 already exists, so the first free number is 001.
  WriteBytes(dir / "sub/KWM$TEMP.000", {1});
  const std::string edited = dir / "sub/A.KWM";
  Text name;
  Result<platform::File> file = CreateTemporaryFile(edited, name, &host.disk);
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(file->IsOpen());
  EXPECT_EQ(name.view(), dir / "sub/KWM$TEMP.001");
  EXPECT_TRUE(Exists(dir / "sub/KWM$TEMP.001"));
  // The existing file is left as it was.
  EXPECT_EQ(ReadBytes(dir / "sub/KWM$TEMP.000"), std::vector<unsigned char>{1});
}

}  // namespace
}  // namespace kwm::test
