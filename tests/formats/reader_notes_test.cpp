// The note each header reader gives: its file's own where the format holds one (empty
// when the file has none), else the one the caller put in the header (kwm's "Converted
// by" line, kwmsend's default).
#include <gtest/gtest.h>

#include <string>

#include "formats/format_table.hpp"
#include "platform/files.hpp"
#include "tests/support/library_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

TEST(ReaderNotes, TheFilesOwnNoteOrElseTheCallers) {
  const std::string chosen = "Converted by KWM: Mar 5 1994";
  const std::string padded = "Take 3" + std::string(54, ' ');  // SMP's field of 60
  const struct {
    const char* extension;
    const char* written;
    std::string expected;
  } cases[] = {
      {"SDS", "Take 3", chosen},  {"WAV", "Take 3", chosen},
      {"AIF", "Take 3", chosen},  {"KWM", "Take 3", "Take 3"},
      {"KWM", "", ""},            {"SMP", "Take 3", padded},
      {"SMP", "", std::string(60, ' ')},
      {"FLAC", "Take 3", "Take 3"},
      {"FLAC", "", ""},  // an empty note is written as no comment, and read as empty
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    const std::string what = std::string(c.extension) + " written with \"" + c.written + "\"";
    SampleHeader written;
    written.note = c.written;
    written.bits = 16;
    written.rate = 22050;
    written.length = 3;
    written.loopEnd = 2;
    const std::string path = dir / (std::string("NOTE.") + c.extension);
    ASSERT_EQ(test::WriteSampleFile(path, written, {1, 2, 3}), kOk) << what;

    platform::File file = platform::OpenForReading(path);
    SampleHeader read;
    read.note.Assign(chosen);
    SmpExtras extras;
    ASSERT_EQ(FindFormat(c.extension)->readHeader(file, read, extras), kOk) << what;
    EXPECT_EQ(read.note.str(), c.expected) << what;
  }
}

}  // namespace
}  // namespace kwm
