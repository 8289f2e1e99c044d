// The name sent after a dump, and the sample numbers of a run, in the test process.
#include "sender/dump_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_names.hpp"
#include "app/stop_report.hpp"
#include "sender/dump_limits.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm::test {
namespace {

// The source's own name when it has one, up to a NUL and without the padding of a fixed
// field; else the file name.
TEST(DumpName, TheSourcesNameOrTheFileName) {
  const struct {
    std::string name;  // the header's
    const char* file;
    std::string sent;
    bool numberedName = false;  // /NUMBER FROM-NAME
  } cases[] = {
      {"Grand Piano  C3", "A.KWM", "Grand Piano  C3"},
      {"  Lead", "A.KWM", "  Lead"},                      // leading blanks are the name's
      {"STRINGS" + std::string(23, ' '), "A.SMP", "STRINGS"},  // a padded SMP field
      {std::string("Pad\0 \0", 6), "A.KWM", "Pad"},
      {std::string("Pad\0junk", 8), "A.KWM", "Pad"},  // a NUL ends the name
      {"", "/TMP/BACKUP/007 PIANO.WAV", "007 PIANO"},
      {std::string(30, ' '), "BLANK.SMP", "BLANK"},       // a blank field is no name
      {std::string("\0\0", 2), "NULS.KWM", "NULS"},
      {"Caf\xE9", "A.KWM", "Caf\xE9"},  // made 7-bit by the message, not here
      // A backup's file name gives the name after its number, and none when it has only that.
      {"", "/TMP/BACKUP/007 PIANO.WAV", "PIANO", true},
      {"", "/TMP/BACKUP/012.WAV", "", true},
      {"Strings", "/TMP/BACKUP/012.WAV", "Strings", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SampleHeader header;
    header.name.Assign(c.name);
    EXPECT_EQ(DumpName(header, c.file, c.numberedName), c.sent);
  }
}

// What the driver reports for refused numbers; empty when they passed.
std::string Refusal(FakeHost& host, const Outcome& outcome) {
  host.console = FakeConsole();
  if (!outcome.ok()) ReportStop(outcome.stop(), host.console, nullptr, "kwmsend");
  return host.console.Text();
}

TEST(SampleNumbers, CountedUpOrTakenFromTheNames) {
  const std::string none = "). Nothing was sent.\n";
  const struct {
    const char* what;
    std::vector<Text> names;
    bool fromName;
    int32_t first;  // /NUMBER, or -1 without it
    std::vector<uint16_t> numbers;
    std::string error;
  } cases[] = {
      {"from 0", {"A.WAV", "B.WAV"}, false, -1, {0, 1}, ""},
      {"from /NUMBER", {"A.WAV", "B.WAV"}, false, 16382, {16382, 16383}, ""},
      {"past the largest", {"A.WAV", "B.WAV"}, false, 16383, {},
       "Error: Sample number 16384 (B.WAV) is above 16383. Nothing was sent.\n"},
      {"from the names",
       {"007 PIANO.WAV", "12-HORN.KWM", "0 KICK.SDS", "16383.KWM", "/TMP/B/00042X.WAV"},
       true, 5, {7, 12, 0, 16383, 42}, ""},
      {"only zeros", {"000 SILENCE.WAV"}, true, -1, {0}, ""},
      {"no digits", {"007 PIANO.WAV", "HORN.KWM"}, true, -1, {},
       "Error: No sample number at the start of the name (HORN.KWM" + none},
      {"digits of the directory", {"/TMP/2024/PIANO.WAV"}, true, -1, {},
       "Error: No sample number at the start of the name (/TMP/2024/PIANO.WAV" + none},
      {"a blank first", {" 7 PIANO.WAV"}, true, -1, {},
       "Error: No sample number at the start of the name ( 7 PIANO.WAV" + none},
      {"too large", {"16384 X.KWM"}, true, -1, {},
       "Error: Sample number 16384 (16384 X.KWM) is above 16383. Nothing was sent.\n"},
      {"far too large", {"000099999999999999999999 X.KWM"}, true, -1, {},
       "Error: Sample number 99999999999999999999 (000099999999999999999999 X.KWM) is above "
       "16383. Nothing was sent.\n"},
  };
  FakeHost host;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.numberFromName = c.fromName;
    options.numberGiven = c.first >= 0;
    options.values.number = static_cast<uint16_t>(c.first >= 0 ? c.first : 0);
    const Result<std::vector<uint16_t>> numbers = SampleNumbers(options, c.names);
    EXPECT_EQ(Refusal(host, numbers.ok() ? Outcome() : Outcome(numbers.stop())), c.error);
    EXPECT_EQ(numbers.ok() ? *numbers : std::vector<uint16_t>{}, c.numbers);
  }
}

}  // namespace
}  // namespace kwm::test
