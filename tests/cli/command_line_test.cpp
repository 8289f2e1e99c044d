/*
 * Tests the command-line parser through Parse, which runs it on a fake host and records whether
 * the program ended, its exit code and the console text. One table covers lines that end the
 * program with help or an exact error message; another covers lines that parse, each checked by
 * its own lambda over the options. Further tests check that option values start zeroed and that
 * long values and names are cut to 255 characters. A final test drives ParseArguments under rule
 * sets that differ in how "-" words and names are taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/fatal_error.hpp"
#include "app/option_rules.hpp"
#include "platform/process.hpp"
#include "tests/cli/parse_support.hpp"

namespace kwm::test {
namespace {

// Builds a bracketed list of the arguments for failure messages, reading indices 1 through
// Count(); for example {"a", "b"} gives "[a][b]".
std::string Describe(const ArgumentList& arguments) {
  std::string text;
  for (int k = 1; k <= arguments.Count(); ++k) {
    text += '[';
    text += arguments[k];
    text += ']';
  }
  return text;
}

// Command lines that end the program: the exact console text; exit status 0 after help,
// 2 after an error.
TEST(ParseCommandLine, EndsWithHelpOrTheExactMessage) {
  // Each output is the whole console text: help cases show FakeHelp's "HELP <key>" with no
  // newline, and error cases show one line ending in "\n".
  const struct {
    ArgumentList arguments;
    std::string output;
  } cases[] = {
      {{}, "HELP ?"},
      {{"-C"}, "HELP ?C"},
      {{"-D"}, "HELP ?D"},
      {{"-E"}, "HELP ?E"},
      {{"-c"}, "HELP ?C"},
      {{"-E", "/NAME", "x"}, "HELP ?E"},
      {{"/NUMBER", "5"}, "HELP ?"},
      {{"a.kwm", "?d"}, "HELP ?D"},
      {{"/NAME", "?x", "a.kwm"}, "HELP ?X"},
      // Help wins over a second command only when it comes first.
      {{"?", "-C", "-D"}, "HELP ?"},
      {{"-C", "-D", "?"}, "Error: Too many commands.\n"},
      {{"-C", "a.wav"}, "Error: Destination file missing.\n"},
      {{"a", "b", "c"}, "Error: Illegal parameter: 3.\n"},
      {{"-C", "a", "b", "c"}, "Error: Illegal parameter: 4.\n"},
      {{"/NUMBER", "5", "a", "b", "c"}, "Error: Illegal parameter: 5.\n"},
      {{"-C", "-D", "a", "b"}, "Error: Too many commands.\n"},
      {{"/channel", "0", "a.kwm"}, "Error: Value in option /channel must be in range 1 to 16.\n"},
      {{"/CHANNEL", "257", "a.kwm"}, "Error: Value in option /CHANNEL must be in range 1 to 16.\n"},
      {{"/NUMBER", "65536", "a.kwm"},
       "Error: Value in option /NUMBER must be in range 0 to 65535.\n"},
      {{"/FORMAT", "33", "a.kwm"}, "Error: Value in option /FORMAT must be in range 1 to 32.\n"},
      {{"/FORMAT", "0", "a.kwm"}, "Error: Value in option /FORMAT must be in range 1 to 32.\n"},
      {{"/NUMBER", "7x", "a.kwm"}, "Error: Value in option /NUMBER must be a number.\n"},
      // kwmsend's FROM-NAME, /NONAME and /EXTENDED are not kwm's.
      {{"/NUMBER", "FROM-NAME", "a.kwm"}, "Error: Value in option /NUMBER must be a number.\n"},
      {{"a.kwm", "/NONAME"}, "Error: Unknown option (/NONAME).\n"},
      {{"a.kwm", "/EXTENDED"}, "Error: Unknown option (/EXTENDED).\n"},
      {{"/NUMBER", "", "a.kwm"}, "Error: Value in option /NUMBER must be a number.\n"},
      {{"a.kwm", "/NUMBER", "-1"}, "Error: Missing value in option /NUMBER.\n"},
      {{"-E", "a.kwm", "/NUMBER", "-1"}, "Error: Too many commands.\n"},
      {{"/LOOPSTART", "2147483648", "a.kwm"},
       "Error: Value in option /LOOPSTART must be a number.\n"},
      {{"/LoopEnd", "$80000000", "a.kwm"}, "Error: Value in option /LoopEnd must be a number.\n"},
      {{"a.kwm", "/NAME", "'Grand", "Piano"}, "Error: Open string value in option /NAME.\n"},
      {{"a.kwm", "/note", "\"x'"}, "Error: Open string value in option /note.\n"},
      {{"a.kwm", "/NAME"}, "Error: Missing value in option /NAME.\n"},
      {{"/NAME", "/NOTE", "x", "a.kwm"}, "Error: Missing value in option /NAME.\n"},
      // An option value that starts with "/" is missing even when it is a path.
      {{"a.kwm", "/NAME", "/tmp/x"}, "Error: Missing value in option /NAME.\n"},
      {{"a.kwm", "/LOOPTYPE", "off"}, "Error: Illegal loop type. Must be FWD, ALT or NO.\n"},
      {{"a.kwm", "/CHANNELS", "2"}, "Error: Sorry multichannels not supported.\n"},
      {{"a.kwm", "/CHANNELS", "x"}, "Error: Sorry multichannels not supported.\n"},
      {{"a.kwm", "/xyz"}, "Error: Unknown option (/XYZ).\n"},
      {{"a.kwm", "/PORT", "$330"}, "Error: Unknown option (/PORT).\n"},
      {{"-C", "a.wav", "b.kwm", "/NAME", "'a", "-b'"}, "Error: Too many commands.\n"},
      // The second pass stops at the first bad argument.
      {{"/xyz", "/NUMBER", "x", "a"}, "Error: Unknown option (/XYZ).\n"},
  };
  // Every case must end the program, and the expected exit code follows from the text alone.
  for (const auto& c : cases) {
    ParseOutcome outcome = Parse(c.arguments);
    // Parse sets ended only when it catches a ProgramExit, so a line that parses and returns fails
    // here.
    EXPECT_TRUE(outcome.ended) << Describe(c.arguments);
    // Output starting with "Error: " expects exit code 2; the "HELP" outputs expect 0.
    EXPECT_EQ(outcome.exitCode, c.output.starts_with("Error: ") ? 2 : 0) << Describe(c.arguments);
    EXPECT_EQ(outcome.output, c.output) << Describe(c.arguments);
  }
}

// Command lines that parse: command, names and the options that matter for the case.
TEST(ParseCommandLine, ReturnsCommandNamesAndOptions) {
  using Check = std::function<void(const Options&)>;
  // Used where only the command and the names matter for the case.
  const Check none = [](const Options&) {};
  // The command and the names are expected in upper case; destination is empty when only one name
  // is given.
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
         // A single name with no options becomes the -D command with data display on and neither
         // kind of edit.
         EXPECT_TRUE(o.data);
         EXPECT_FALSE(o.headerEdit || o.rewriteEdit);
       }},
      {{"-D", "a.kwm", "/audio"},
       "-D",
       "A.KWM",
       "",
       [](const Options& o) {
         // /AUDIO alone turns data display off; the next case shows that giving /DATA as well
         // turns both on.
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
         // /NUMBER is a header edit, so a single name with it becomes -E rather than -D, whether
         // the option comes before or after the name.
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
         // /FORMAT counts as a rewrite edit, not a header edit.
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
         // Channels are given as 1 to 16 and stored one lower, so 16 becomes 15; the next cases
         // show "$" for hexadecimal in any letter case ("$10" is 16, "$fFfF" is 65535) and an
         // accepted "+" sign, and that a repeated option keeps its last value.
         EXPECT_TRUE(o.channelGiven && o.headerEdit);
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
         // "+$7FFFFFFF" and 2147483647 both reach the largest accepted value; the first table
         // shows that 2147483648 and "$80000000" are refused as not numbers.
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
         // Loop type words match without regard to case: "alt" gives LoopAlternating and "No"
         // gives LoopOff.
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
         // The quoted words are joined with single spaces and the quotes dropped; /NAME is a
         // rewrite edit, so the names after it still form a -C command.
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
         // A lone quote both opens and closes the value, which gives an empty name that still
         // counts as given.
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
         // "-3.5" is taken as /GAIN's value, and /RATE and /DITHER are read alongside it; dither
         // counts as a rewrite edit.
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
         // /NORMALIZE with a value sets normalize mode at that level, here -1 dB.
         EXPECT_EQ(o.gain.mode, dsp::GainMode::kNormalize);
         EXPECT_DOUBLE_EQ(o.gain.decibels, -1.0);
       }},
      // /NORMALIZE's value is optional: a name after it stays a name.
      {{"a.wav", "/NORMALIZE", "b.sds"},
       "-C",
       "A.WAV",
       "B.SDS",
       [](const Options& o) {
         // Without a value the level is 0 dB, and "b.sds" stays the destination, which makes the
         // command -C.
         EXPECT_EQ(o.gain.mode, dsp::GainMode::kNormalize);
         EXPECT_DOUBLE_EQ(o.gain.decibels, 0.0);
       }},
      {{"a.wav", "/NORMALIZE"},
       "-E",
       "A.WAV",
       "",
       [](const Options& o) { EXPECT_EQ(o.gain.mode, dsp::GainMode::kNormalize); }},
  };
  // Unlike the first table, these lines must return a CommandLine with no console output at all.
  for (const auto& c : cases) {
    ParseOutcome outcome = Parse(c.arguments);
    // ASSERT stops the loop on an ended parse, and the console output shows why it ended.
    ASSERT_FALSE(outcome.ended) << Describe(c.arguments) << ": " << outcome.output;
    EXPECT_EQ(outcome.output, "") << Describe(c.arguments);
    EXPECT_EQ(outcome.line.command.view(), c.command) << Describe(c.arguments);
    EXPECT_EQ(outcome.line.sourceName.view(), c.source) << Describe(c.arguments);
    EXPECT_EQ(outcome.line.destinationName.view(), c.destination) << Describe(c.arguments);
    // The check lambdas have no message stream of their own, so the trace names the argument list
    // in their failures.
    SCOPED_TRACE(Describe(c.arguments));
    c.check(outcome.line.options);
  }
}

// Even with two names, fields such as version, channels and note start at zero or empty and not at
// any header default.
TEST(ParseCommandLine, OptionValuesStartAsZerosNotHeaderDefaults) {
  ParseOutcome outcome = Parse({"a.kwm", "b.kwm"});
  const SampleHeader& v = outcome.line.options.values;
  EXPECT_EQ(v.version, 0);
  EXPECT_EQ(v.channels, 0);
  EXPECT_EQ(v.note.view(), "");
}

// The first word is a quote and 250 a's, and the second word is 20 b's and a quote, 273 characters
// joined with a space.
TEST(ParseCommandLine, LongValuesAndArgumentsAreCutTo255) {
  // The closing quote lies past the 255th character of the joined value and still counts.
  const std::string first = "'" + std::string(250, 'a');
  const std::string second = std::string(20, 'b') + "'";
  ParseOutcome outcome = Parse({"x.kwm", "/NAME", first, second});
  ASSERT_FALSE(outcome.ended) << outcome.output;
  // Without the opening quote the value is 250 a's, a space and 20 b's; cutting it to 255 keeps
  // 255 - 251 = 4 b's.
  EXPECT_EQ(outcome.line.options.values.name.size(), 255u);
  EXPECT_EQ(outcome.line.options.values.name.view(),
            std::string(250, 'a') + " " + std::string(4, 'b'));

  // A single 300-character name is cut to 255 characters as well.
  const std::string longName(300, 'n');
  outcome = Parse({longName});
  EXPECT_EQ(outcome.line.sourceName.size(), 255u);
}

}  // namespace
}  // namespace kwm::test

namespace kwm::test {
namespace {

// The one parser under each program's rules: what a "-" word is, how many names it takes.
TEST(ParseArguments, FollowsEachProgramsRules) {
  // Under these rules "-L" and "--LIST" come back as flags and no command is set, and only one
  // name is taken, as the failing call below shows.
  const CommandLineRules withoutCommands{kConverterOptions, FakeHelp, false, 1};
  // The host records the console text that the catch block reads after the error.
  FakeHost host;
  const ParsedArguments parsed =
      ParseArguments({"-l", "/GAIN", "-3", "a.wav", "--list"}, withoutCommands);
  ASSERT_EQ(parsed.flags.size(), 2u);  // "-3" is the value of /GAIN, no flag
  EXPECT_EQ(parsed.flags[0].view(), "-L");
  EXPECT_EQ(parsed.flags[1].view(), "--LIST");
  EXPECT_TRUE(parsed.command.empty());
  ASSERT_EQ(parsed.names.size(), 1u);
  EXPECT_EQ(parsed.names[0].view(), "A.WAV");

  // With 0 here, all four names are taken.
  const CommandLineRules anyNumber{kConverterOptions, FakeHelp, false, 0};
  EXPECT_EQ(ParseArguments({"a", "b", "c", "d"}, anyNumber).names.size(), 4u);

  // "b" is the fourth argument when /NAME and its value are counted, so the error names position 4
  // and ends with exit code 2.
  try {
    ParseArguments({"a", "/NAME", "x", "b"}, withoutCommands);
    // Reached only if the call returned instead of ending the program.
    ADD_FAILURE() << "a second name was taken";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 2);
    EXPECT_EQ(host.console.Text(), "Error: Illegal parameter: 4.\n");
  }
}

}  // namespace
}  // namespace kwm::test
