/*
 * Tests the command-line parser. One table of argument lists must stop, either with a help key or
 * with an exact error. Another table must parse into a command, upper-cased source and destination
 * names, and options. Further tests cover option values starting at zero, the 255-character cut,
 * the shared ParseArguments under different program rules, the conventional --help and --version
 * flags, and how ArgumentList takes the program's name from the path it was started under. Each
 * table row reports its arguments through Describe, so a failure points to the row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/option_rules.hpp"
#include "tests/app/parse_support.hpp"
#include "tests/support/stop_match.hpp"

namespace kwm::test {
namespace {

// Arguments are indexed from 1 to Count, not including the program. For example, {"a", "/NAME"}
// gives "[a][/NAME]".
std::string Describe(const ArgumentList& arguments) {
  std::string text;
  for (int k = 1; k <= arguments.Count(); ++k) {
    text += '[';
    text += arguments[k];
    text += ']';
  }
  return text;
}

// Command lines that stop the run: the help page of a key (status 0) or the exact error
// line (status 2), and nothing written on the way.
TEST(ParseCommandLine, StopsWithHelpOrTheExactMessage) {
  // Each row pairs an argument list with the Stop that Parse must return, either a help key or an
  // error message.
  const struct {
    ArgumentList arguments;
    Stop stop;
  } cases[] = {
      {{}, HelpStop("?")},
      {{"-C"}, HelpStop("?C")},
      {{"-D"}, HelpStop("?D")},
      {{"-E"}, HelpStop("?E")},
      {{"-c"}, HelpStop("?C")},
      {{"-E", "/NAME", "x"}, HelpStop("?E")},
      {{"/NUMBER", "5"}, HelpStop("?")},
      {{"a.kwm", "?d"}, HelpStop("?D")},
      {{"/NAME", "?x", "a.kwm"}, HelpStop("?X")},
      // Help wins over a second command only when it comes first.
      {{"?", "-C", "-D"}, HelpStop("?")},
      {{"-C", "-D", "?"}, ErrorStop("Too many commands.")},
      {{"-C", "a.wav"}, ErrorStop("Destination file missing.")},
      {{"a", "b", "c"}, ErrorStop("Illegal parameter: 3.")},
      {{"-C", "a", "b", "c"}, ErrorStop("Illegal parameter: 4.")},
      {{"/NUMBER", "5", "a", "b", "c"}, ErrorStop("Illegal parameter: 5.")},
      {{"-C", "-D", "a", "b"}, ErrorStop("Too many commands.")},
      {{"/channel", "0", "a.kwm"}, ErrorStop("Value in option /channel must be in range 1 to 16.")},
      {{"/CHANNEL", "257", "a.kwm"},
       ErrorStop("Value in option /CHANNEL must be in range 1 to 16.")},
      {{"/NUMBER", "65536", "a.kwm"},
       ErrorStop("Value in option /NUMBER must be in range 0 to 65535.")},
      {{"/FORMAT", "33", "a.kwm"}, ErrorStop("Value in option /FORMAT must be in range 1 to 32.")},
      {{"/FORMAT", "0", "a.kwm"}, ErrorStop("Value in option /FORMAT must be in range 1 to 32.")},
      {{"/NUMBER", "7x", "a.kwm"}, ErrorStop("Value in option /NUMBER must be a number.")},
      // kwmsend's FROM-NAME, /NONAME and /EXTENDED are not kwm's.
      {{"/NUMBER", "FROM-NAME", "a.kwm"}, ErrorStop("Value in option /NUMBER must be a number.")},
      {{"a.kwm", "/NONAME"}, ErrorStop("Unknown option (/NONAME).")},
      {{"a.kwm", "/EXTENDED"}, ErrorStop("Unknown option (/EXTENDED).")},
      {{"/NUMBER", "", "a.kwm"}, ErrorStop("Value in option /NUMBER must be a number.")},
      {{"a.kwm", "/NUMBER", "-1"}, ErrorStop("Missing value in option /NUMBER.")},
      {{"-E", "a.kwm", "/NUMBER", "-1"}, ErrorStop("Too many commands.")},
      {{"/LOOPSTART", "2147483648", "a.kwm"},
       ErrorStop("Value in option /LOOPSTART must be a number.")},
      {{"/LoopEnd", "$80000000", "a.kwm"}, ErrorStop("Value in option /LoopEnd must be a number.")},
      {{"a.kwm", "/NAME", "'Grand", "Piano"}, ErrorStop("Open string value in option /NAME.")},
      {{"a.kwm", "/note", "\"x'"}, ErrorStop("Open string value in option /note.")},
      {{"a.kwm", "/NAME"}, ErrorStop("Missing value in option /NAME.")},
      {{"/NAME", "/NOTE", "x", "a.kwm"}, ErrorStop("Missing value in option /NAME.")},
      // An option value that starts with "/" is missing even when it is a path.
      {{"a.kwm", "/NAME", "/tmp/x"}, ErrorStop("Missing value in option /NAME.")},
      {{"a.kwm", "/LOOPTYPE", "off"}, ErrorStop("Illegal loop type. Must be FWD, ALT or NO.")},
      {{"a.kwm", "/CHANNELS", "2"}, ErrorStop("Sorry multichannels not supported.")},
      {{"a.kwm", "/CHANNELS", "x"}, ErrorStop("Sorry multichannels not supported.")},
      {{"a.kwm", "/xyz"}, ErrorStop("Unknown option (/XYZ).")},
      {{"a.kwm", "/PORT", "$330"}, ErrorStop("Unknown option (/PORT).")},
      {{"-C", "a.wav", "b.kwm", "/NAME", "'a", "-b'"}, ErrorStop("Too many commands.")},
      // The second pass stops at the first bad argument.
      {{"/xyz", "/NUMBER", "x", "a"}, ErrorStop("Unknown option (/XYZ).")},
  };
  // ASSERT_TRUE returns from the whole test body, so a row that parses without stopping ends the
  // test and the later rows are not checked.
  for (const auto& c : cases) {
    ParseOutcome outcome = Parse(c.arguments);
    ASSERT_TRUE(outcome.stop.has_value()) << Describe(c.arguments);
    EXPECT_TRUE(SameStop(*outcome.stop, c.stop)) << Describe(c.arguments);
    // Even a help stop writes nothing here: the Stop carries only the key, such as "?C".
    EXPECT_EQ(outcome.output, "") << Describe(c.arguments);
  }
}

// Command lines that parse: command, names and the options that matter for the case.
TEST(ParseCommandLine, ReturnsCommandNamesAndOptions) {
  using Check = std::function<void(const Options&)>;
  // The check for rows where only the command and the names matter.
  const Check none = [](const Options&) {};
  const struct {
    ArgumentList arguments;
    std::string command, source, destination;
    Check check;
  } cases[] = {
      {{"a.kwm"},
       "-D",
       "A.KWM",
       "",
       [](const Options& o) {
         // A name alone gives the command -D with the data option set, and no edit of either kind.
         EXPECT_TRUE(o.data);
         EXPECT_FALSE(o.headerEdit || o.rewriteEdit);
       }},
      {{"-D", "a.kwm", "/audio"},
       "-D",
       "A.KWM",
       "",
       [](const Options& o) {
         // /audio matches in lower case, and given alone it leaves data off. The next row shows
         // that both can be set together.
         EXPECT_TRUE(o.audio);
         EXPECT_FALSE(o.data);
       }},
      {{"-D", "a.kwm", "/AUDIO", "/DATA"},
       "-D",
       "A.KWM",
       "",
       [](const Options& o) { EXPECT_TRUE(o.audio && o.data); }},
      {{"a.kwm", "/NUMBER", "5"},
       "-E",
       "A.KWM",
       "",
       [](const Options& o) {
         // /NUMBER is a header edit under the command -E, not a rewrite.
         EXPECT_TRUE(o.headerEdit && o.numberGiven);
         EXPECT_FALSE(o.rewriteEdit);
         EXPECT_EQ(o.values.number, 5);
       }},
      {{"/NUMBER", "5", "a.kwm"}, "-E", "A.KWM", "", none},
      {{"/FORMAT", "8", "a.kwm"},
       "-E",
       "A.KWM",
       "",
       [](const Options& o) {
         // /FORMAT needs a rewrite of the samples, not a header edit.
         EXPECT_TRUE(o.rewriteEdit && o.formatGiven);
         EXPECT_FALSE(o.headerEdit);
         EXPECT_EQ(o.values.bits, 8);
       }},
      {{"a.kwm", "b.sds"}, "-C", "A.KWM", "B.SDS", [](const Options& o) { EXPECT_FALSE(o.data); }},
      {{"b.sds", "-c", "a.kwm"}, "-C", "B.SDS", "A.KWM", none},
      {{"-x", "a.wav"}, "-X", "A.WAV", "", none},
      {{"-D", "a.wav", "b.kwm"}, "-D", "A.WAV", "B.KWM", none},
      {{"a.wav", "b.sds!"}, "-C", "A.WAV", "B.SDS!", none},
      {{"/tmp/x.y/a.wav", "b.sds"}, "-C", "/TMP/X.Y/A.WAV", "B.SDS", none},
      {{"-C", "a", "/CHANNEL", "16", "b"},
       "-C",
       "A",
       "B",
       [](const Options& o) {
         EXPECT_TRUE(o.channelGiven && o.headerEdit);
         // Channels are given as 1 to 16 and stored as 0 to 15, so 16 becomes 15. A channel also
         // counts as a header edit.
         EXPECT_EQ(o.values.channel, 15);
       }},
      {{"a", "/NUMBER", "$10"},
       "-E",
       "A",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.number, 16); }},
      {{"a", "/NUMBER", "+7"},
       "-E",
       "A",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.number, 7); }},
      {{"a", "/NUMBER", "$fFfF"},
       "-E",
       "A",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.number, 65535); }},
      {{"a", "/NUMBER", "1", "/number", "2"},
       "-E",
       "A",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.number, 2); }},
      {{"a", "/LOOPSTART", "2147483647", "/LOOPEND", "+$7FFFFFFF"},
       "-E",
       "A",
       "",
       [](const Options& o) {
         // The largest 32-bit value is taken in decimal and as "+$7FFFFFFF". One more is refused
         // in the stop table.
         EXPECT_TRUE(o.loopStartGiven && o.loopEndGiven);
         EXPECT_EQ(o.values.loopStart, 2147483647);
         EXPECT_EQ(o.values.loopEnd, 2147483647);
       }},
      {{"a", "/looptype", "alt"},
       "-E",
       "A",
       "",
       [](const Options& o) {
         EXPECT_TRUE(o.loopTypeGiven);
         // Loop type words are matched without regard to case: "alt" gives LoopAlternating.
         EXPECT_EQ(o.values.loopType, LoopAlternating);
       }},
      {{"a", "/LOOPTYPE", "No"},
       "-E",
       "A",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.loopType, LoopOff); }},
      {{"a", "/LOOPTYPE", "FWD"},
       "-E",
       "A",
       "",
       [](const Options& o) {
         EXPECT_TRUE(o.loopTypeGiven);
         EXPECT_EQ(o.values.loopType, LoopForward);
       }},
      {{"a.kwm", "/NAME", "'Grand", "Piano'", "b.kwm"},
       "-C",
       "A.KWM",
       "B.KWM",
       [](const Options& o) {
         // The quoted words are joined with one space and the quotes removed. The name after it
         // makes this a copy (-C) to B.KWM, and the name counts as a rewrite edit.
         EXPECT_TRUE(o.nameGiven && o.rewriteEdit);
         EXPECT_EQ(o.values.name.view(), "Grand Piano");
       }},
      {{"a.kwm", "/NOTE", "\"Grand", "", "Piano\""},
       "-E",
       "A.KWM",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.note.view(), "Grand  Piano"); }},
      {{"a.kwm", "/NAME", "'x'"},
       "-E",
       "A.KWM",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.name.view(), "x"); }},
      {{"a.kwm", "/NAME", "'"},
       "-E",
       "A.KWM",
       "",
       [](const Options& o) {
         // A lone quote gives an empty name that still counts as given.
         EXPECT_TRUE(o.nameGiven);
         EXPECT_EQ(o.values.name.view(), "");
       }},
      {{"a.kwm", "/NAME", "Mixed'Case"},
       "-E",
       "A.KWM",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.name.view(), "Mixed'Case"); }},
      // Words inside a quoted value are not looked at: "/x" here is part of the name.
      {{"a.kwm", "/NAME", "'a", "/x", "b'"},
       "-E",
       "A.KWM",
       "",
       [](const Options& o) { EXPECT_EQ(o.values.name.view(), "a /x b"); }},

      // A decibel value may start with "-": no command, and no file name either.
      {{"a.wav", "/GAIN", "-3.5", "b.sds", "/RATE", "32000", "/DITHER"},
       "-C",
       "A.WAV",
       "B.SDS",
       [](const Options& o) {
         // "-3.5" is taken as the gain's value, not as a command. /RATE and /DITHER each make the
         // run a rewrite.
         EXPECT_EQ(o.gain.mode, dsp::GainMode::kFixed);
         EXPECT_DOUBLE_EQ(o.gain.decibels, -3.5);
         EXPECT_EQ(o.rate, 32000);
         EXPECT_TRUE(o.dither && o.rewriteEdit);
       }},
      {{"-C", "a.wav", "/NORMALIZE", "-1", "b.sds"},
       "-C",
       "A.WAV",
       "B.SDS",
       [](const Options& o) {
         // /NORMALIZE with a value sets the target peak to -1 dB.
         EXPECT_EQ(o.gain.mode, dsp::GainMode::kNormalize);
         EXPECT_DOUBLE_EQ(o.gain.decibels, -1.0);
       }},
      // /NORMALIZE's value is optional: a name after it stays a name.
      {{"a.wav", "/NORMALIZE", "b.sds"},
       "-C",
       "A.WAV",
       "B.SDS",
       [](const Options& o) {
         // When the word after /NORMALIZE is a name, the target peak stays at its default of 0 dB.
         EXPECT_EQ(o.gain.mode, dsp::GainMode::kNormalize);
         EXPECT_DOUBLE_EQ(o.gain.decibels, 0.0);
       }},
      {{"a.wav", "/NORMALIZE"},
       "-E",
       "A.WAV",
       "",
       [](const Options& o) { EXPECT_EQ(o.gain.mode, dsp::GainMode::kNormalize); }},
  };
  for (const auto& c : cases) {
    ParseOutcome outcome = Parse(c.arguments);
    // The text after << is built only when the assertion fails, that is, when stop holds a value
    // to describe.
    ASSERT_FALSE(outcome.stop) << Describe(c.arguments) << ": " << DescribeStop(*outcome.stop);
    EXPECT_EQ(outcome.output, "") << Describe(c.arguments);
    EXPECT_EQ(outcome.line.command.view(), c.command) << Describe(c.arguments);
    EXPECT_EQ(outcome.line.sourceName.view(), c.source) << Describe(c.arguments);
    EXPECT_EQ(outcome.line.destinationName.view(), c.destination) << Describe(c.arguments);
    // The EXPECTs inside each check have no message of their own; this trace adds the row's
    // arguments to any failure they report.
    SCOPED_TRACE(Describe(c.arguments));
    c.check(outcome.line.options);
  }
}

// Values given by no option stay zero or empty rather than taking header defaults.
TEST(ParseCommandLine, OptionValuesStartAsZerosNotHeaderDefaults) {
  ParseOutcome outcome = Parse({"a.kwm", "b.kwm"});
  const SampleHeader& v = outcome.line.options.values;
  EXPECT_EQ(v.version, 0);
  EXPECT_EQ(v.channels, 0);
  EXPECT_EQ(v.note.view(), "");
}

TEST(ParseCommandLine, LongValuesAndArgumentsAreCutTo255) {
  // The closing quote lies past the 255th character of the joined value and still counts.
  const std::string first = "'" + std::string(250, 'a');
  const std::string second = std::string(20, 'b') + "'";
  ParseOutcome outcome = Parse({"x.kwm", "/NAME", first, second});
  ASSERT_FALSE(outcome.stop) << DescribeStop(*outcome.stop);
  EXPECT_EQ(outcome.line.options.values.name.size(), 255u);
  EXPECT_EQ(outcome.line.options.values.name.view(),
            std::string(250, 'a') + " " + std::string(4, 'b'));

  const std::string longName(300, 'n');
  // A 300-character file name is cut to 255 as well.
  outcome = Parse({longName});
  EXPECT_EQ(outcome.line.sourceName.size(), 255u);
}

}  // namespace
}  // namespace kwm::test

namespace kwm::test {
namespace {

// The one parser under each program's rules: what a "-" word is, how many names it takes.
TEST(ParseArguments, FollowsEachProgramsRules) {
  // These rules take the converter's options, no command and one name.
  const CommandLineRules withoutCommands{kConverterOptions, false, 1};
  const Result<ParsedArguments> parsed =
      ParseArguments({"-l", "/GAIN", "-3", "a.wav", "--list"}, withoutCommands);
  ASSERT_TRUE(parsed.ok()) << DescribeStop(parsed.stop());
  // Flags are upper-cased, and "--list" counts as a flag like "-l".
  ASSERT_EQ(parsed->flags.size(), 2u);  // "-3" is the value of /GAIN, no flag
  EXPECT_EQ(parsed->flags[0].view(), "-L");
  EXPECT_EQ(parsed->flags[1].view(), "--LIST");
  EXPECT_TRUE(parsed->command.empty());
  ASSERT_EQ(parsed->names.size(), 1u);
  EXPECT_EQ(parsed->names[0].view(), "A.WAV");

  // With 0 as the last field, any number of names is taken; four are accepted here.
  const CommandLineRules anyNumber{kConverterOptions, false, 0};
  const Result<ParsedArguments> four = ParseArguments({"a", "b", "c", "d"}, anyNumber);
  ASSERT_TRUE(four.ok());
  EXPECT_EQ(four->names.size(), 4u);

  // A second name where the program takes one.
  EXPECT_TRUE(StoppedWith(ParseArguments({"a", "/NAME", "x", "b"}, withoutCommands),
                          ErrorStop("Illegal parameter: 4.")));
}

// "--help" and "-h" ask for the page of "?", "--version" for the version line; both stop
// the run with status 0 before anything else is read.
TEST(TakeConventionalFlags, HelpOrTheVersionLine) {
  // An empty stop means TakeConventionalFlags must return ok. Per the rows: "-H" is help in either
  // case, the first of the two flags wins, and "--HELP" in capitals is not taken.
  const struct {
    ArgumentList arguments;
    std::optional<Stop> stop;
  } cases[] = {
      {{"a.wav", "--help"}, HelpStop("?")},
      {{"-h"}, HelpStop("?")},
      {{"-H", "--version"}, HelpStop("?")},
      {{"/NAME", "--version", "--help"}, NoticeStop("kwm 1.03")},
      {{"a.wav", "-x", "--HELP"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    const Outcome outcome = TakeConventionalFlags(c.arguments, "kwm 1.03");
    // If ok does not match the expected stop, ASSERT_EQ ends the test before outcome.stop() is
    // read.
    ASSERT_EQ(outcome.ok(), !c.stop.has_value()) << Describe(c.arguments);
    if (c.stop) {
      EXPECT_TRUE(SameStop(outcome.stop(), *c.stop)) << Describe(c.arguments);
    }
  }
}

// The name the program was started under travels with its arguments.
TEST(ArgumentList, NamedAfterThePathTheProgramWasStartedUnder) {
  const char* const started[] = {"/usr/local/bin/kwmsend", "A.SDS", "/PORT"};
  // The program name is the last component of the path. Count leaves out that first entry, so
  // arguments[1] is "A.SDS".
  const ArgumentList arguments = ArgumentList::FromMain(3, started, "kwm");
  EXPECT_EQ(arguments.Program(), "kwmsend");
  ASSERT_EQ(arguments.Count(), 2);
  EXPECT_EQ(arguments[1], "A.SDS");
  EXPECT_EQ(arguments[2], "/PORT");

  const char* const windows[] = {"C:\\TOOLS\\KWM.EXE"};
  // A backslash path also gives its last component, without ".EXE" and in its own case.
  EXPECT_EQ(ArgumentList::FromMain(1, windows, "kwm").Program(), "KWM");
  // Without a path from the system, the program's own default name.
  EXPECT_EQ(ArgumentList::FromMain(0, nullptr, "kwmrecv").Program(), "kwmrecv");
  const char* const empty[] = {""};
  EXPECT_EQ(ArgumentList::FromMain(1, empty, "kwmrecv").Program(), "kwmrecv");
  EXPECT_EQ(ArgumentList::FromMain(1, empty, "kwmrecv").Count(), 0);

  // Named replaces the program name and keeps the arguments. A list built directly has an empty
  // program name.
  const ArgumentList named = ArgumentList{"a.wav"}.Named("CONVERT2");
  EXPECT_EQ(named.Program(), "CONVERT2");
  EXPECT_EQ(named.Count(), 1);
  EXPECT_EQ(ArgumentList{"a.wav"}.Program(), "");
}

}  // namespace
}  // namespace kwm::test
