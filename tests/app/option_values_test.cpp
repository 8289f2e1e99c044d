/*
 * Checks the option-value readers and option lookup that the programs share. ParseNumber and
 * ParseDecibels turn text into values. TextValue, NumberValue and DecibelValue read the words
 * after an option and move an index through an ArgumentList. TakeOption looks an option word up in
 * a table of OptionRule entries that the caller supplies and runs the rule's store callback.
 * CheckOptionsForTag refuses edits that a destination kind cannot hold. The rule tables are
 * constexpr arrays, so their callbacks write into static locals, which a lambda can use without
 * capturing them.
 */
#include "app/option_values.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/option_check.hpp"
#include "app/option_rules.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/stop_match.hpp"

namespace kwm::test {
namespace {

// Digits are read as decimal, or as hex in either case after "$", with at most one sign in front
// of the "$"; "$aF" is 10x16+15 = 175. Any number of leading zeros is accepted, but a value
// outside int32 is refused, so "$80000000" (2^31) fails while "-2147483648" passes. Any other
// character, even a trailing space or "0x", refuses the whole text.
TEST(ParseNumber, AcceptsDecimalAndDollarHexOnly) {
  const struct {
    const char* text;
    // nullopt marks a text that ParseNumber refuses.
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"+7", 7},
      {"-5", -5},
      {"$10", 16},
      {"$aF", 175},
      {"+$10", 16},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", 2147483647},
      {"000000000000000000012", 12},
      {"2147483648", std::nullopt},
      {"$80000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"+$", std::nullopt},
      {"7x", std::nullopt},
      {"12 ", std::nullopt},
      {"0x10", std::nullopt},
      {"$1G", std::nullopt},
      {"1$0", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

// Accepts one optional sign, digits and at most one point, with digits on at least one side of the
// point. An exponent, a unit or "$" is refused, and so is a long run such as "1234567890".
TEST(ParseDecibels, AcceptsSignedDecimals) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"0", 0.0},       {"-1", -1.0},         {"+2", 2.0},          {"-3.5", -3.5},
      {".5", 0.5},      {"6.", 6.0},          {"-0.25", -0.25},     {"", std::nullopt},
      {"-", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt}, {"$10", std::nullopt},
      {"3dB", std::nullopt}, {"--1", std::nullopt}, {"1e3", std::nullopt},
      {"1234567890", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecibels(c.text), c.value) << c.text;
}

// The value readers move the index to the last argument they took.
TEST(OptionValues, MoveTheIndexPastTheirArguments) {
  ArgumentList arguments{"/NAME", "'a", "b", "c'", "/NUMBER", "$20", "rest"};
  // Indexes count from 1 and start at the option word itself, so index 1 is "/NAME" and its value
  // begins at "'a".
  int index = 1;
  const Result<Text> text = TextValue(arguments, index);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->view(), "a b c");
  // The quoted value spans arguments 2 to 4, so the index stops on "c'", the last word taken.
  EXPECT_EQ(index, 4);
  index = 5;
  const Result<int32_t> number = NumberValue(arguments, index, 0, 100);
  ASSERT_TRUE(number.ok());
  EXPECT_EQ(*number, 32);
  // "$20" is argument 6 and reads as 2x16 = 32.
  EXPECT_EQ(index, 6);
}

// Each reader gives back the error that names the option as typed.
TEST(OptionValues, RefusedValuesAreErrorStops) {
  // Each option word is spelled in a different case, which shows that every message repeats the
  // word as typed.
  const ArgumentList arguments{"/gain", "x", "/Gain", "130", "/NAME", "'open", "/NUMBER"};
  int index = 1;
  EXPECT_TRUE(StoppedWith(DecibelValue(arguments, index, -120, 120, false),
                          ErrorStop("Value in option /gain must be a number of dB.")));
  index = 3;
  EXPECT_TRUE(StoppedWith(DecibelValue(arguments, index, -120, 120, false),
                          ErrorStop("Value in option /Gain must be in range -120 to 120 dB.")));
  index = 5;
  EXPECT_TRUE(
      StoppedWith(TextValue(arguments, index), ErrorStop("Open string value in option /NAME.")));
  // Index 7 is the last argument, so no value follows it.
  index = 7;
  EXPECT_TRUE(StoppedWith(NumberValue(arguments, index, 0, 100),
                          ErrorStop("Missing value in option /NUMBER.")));
}

// The sender builds its own table from the shared rules; the lookup works the same.
TEST(TakeOption, WorksWithAnotherProgramsTable) {
  static int32_t port = 0;
  // The fields are the option word, the group, the value kind, the lowest and highest allowed
  // value, and the store callback.
  static constexpr OptionRule kPort{"/PORT",
                                    OptionGroup::kNone,
                                    ValueKind::kNumber,
                                    0,
                                    65535,
                                    [](Options&, const OptionValue& v) {
                                      port = v.number;
                                      return Outcome();
                                    }};
  static constexpr OptionRule kTable[] = {kPort, kChannelOption, kFormatOption};
  FakeHost host;
  Options options;
  ArgumentList arguments{"/port", "$300", "/FORMAT", "8", "/NAME"};
  int index = 1;
  // "/port" finds "/PORT", so the lookup ignores case; "$300" is 3x256 = 768, and the index ends
  // on that value.
  EXPECT_TRUE(TakeOption(kTable, arguments, index, options).ok());
  EXPECT_EQ(port, 768);
  EXPECT_EQ(index, 2);
  index = 3;
  EXPECT_TRUE(TakeOption(kTable, arguments, index, options).ok());
  // Besides formatGiven, the /FORMAT rule marks a rewrite edit and not a header edit.
  EXPECT_TRUE(options.rewriteEdit && options.formatGiven);
  EXPECT_FALSE(options.headerEdit);
  index = 5;
  // No rule in this table matches "/NAME", so it is refused under its word as typed, and nothing
  // reaches the console.
  const Outcome unknown = TakeOption(kTable, arguments, index, options);
  ASSERT_FALSE(unknown.ok());
  EXPECT_TRUE(SameStop(unknown.stop(), ErrorStop("Unknown option (/NAME).")));
  EXPECT_EQ(host.console.Text(), "");
}

// A number, or the one word the rule names in its place (in any case).
TEST(TakeOption, NumberOrTheRulesWord) {
  static int32_t number = -1;
  static std::string word;
  // The rule's last field is the one word accepted in place of a number.
  static constexpr OptionRule kTable[] = {
      {"/NUMBER", OptionGroup::kHeader, ValueKind::kNumberOrWord, 0, 100,
       [](Options&, const OptionValue& v) {
         number = v.number;
         word = v.text.str();
         return Outcome();
       },
       "FROM-NAME"},
  };
  // The word must match whole, in any case, and is stored upper-cased with number 0. A near miss
  // is judged as a number. "-1" counts as no value at all, the way a "-" word does, rather than as
  // a number out of range.
  const struct {
    ArgumentList arguments;
    int32_t number;
    std::string word;
    std::string error;  // the error's text, when the option is refused
  } cases[] = {
      {{"/NUMBER", "$10", "a"}, 16, "", ""},
      {{"/number", "from-name", "a"}, 0, "FROM-NAME", ""},
      {{"/NUMBER", "From-Name", "a"}, 0, "FROM-NAME", ""},
      {{"/NUMBER", "FROMNAME", "a"}, 0, "", "Value in option /NUMBER must be a number."},
      {{"/NUMBER", "FROM-NAMES", "a"}, 0, "", "Value in option /NUMBER must be a number."},
      {{"/NUMBER", "101", "a"}, 0, "", "Value in option /NUMBER must be in range 0 to 100."},
      {{"/NUMBER"}, 0, "", "Missing value in option /NUMBER."},
      {{"/NUMBER", "-1"}, 0, "", "Missing value in option /NUMBER."},
  };
  for (const auto& c : cases) {
    // Arguments count from 1, so [2] is the value word; a lone "/NUMBER" has none.
    SCOPED_TRACE(c.arguments.Count() > 1 ? std::string(c.arguments[2]) : std::string());
    Options options;
    // Both are reset for every case, so a refused case can show that the callback never ran.
    number = -1;
    word.clear();
    int index = 1;
    const Outcome taken = TakeOption(kTable, c.arguments, index, options);
    if (!c.error.empty()) {
      ASSERT_FALSE(taken.ok());
      EXPECT_TRUE(SameStop(taken.stop(), ErrorStop(c.error)));
      EXPECT_EQ(number, -1);  // nothing stored
      continue;
    }
    ASSERT_TRUE(taken.ok()) << DescribeStop(taken.stop());
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(index, 2);  // at the value taken
    // This rule is in the kHeader group, and taking it marks a header edit.
    EXPECT_TRUE(options.headerEdit);
  }
}

// Builds an Options with only the flag that the word names set; any other word sets none. "audio"
// and "data" set those fields directly rather than a Given flag.
Options Given(const char* which) {
  Options o;
  std::string w = which;
  o.nameGiven = w == "name";
  o.noteGiven = w == "note";
  o.channelGiven = w == "channel";
  o.numberGiven = w == "number";
  o.loopStartGiven = w == "loopstart";
  o.loopEndGiven = w == "loopend";
  o.loopTypeGiven = w == "looptype";
  o.formatGiven = w == "format";
  o.audio = w == "audio";
  o.data = w == "data";
  return o;
}

// /FORMAT takes what the destination keeps: 28 bits in a dump or an SDS file, 16 in SMP,
// 32 in the others and in a name without extension (a KWM file).
TEST(CheckOptionsForTag, FormatWidthUpToWhatTheDestinationKeeps) {
  const struct {
    const char* tag;
    int widest;
  } cases[] = {{"SDS", 28}, {"MIDI", 28}, {"SMP", 16}, {"KWM", 32}, {"WAV", 32}, {"AIF", 32},
               {"", 32}};
  for (const auto& c : cases) {
    // The widest width must pass, and one bit more must fail with a range message that names the
    // widest.
    for (int bits : {c.widest, c.widest + 1}) {
      Options options = Given("format");
      options.values.bits = static_cast<uint8_t>(bits);
      const Outcome checked = CheckOptionsForTag(options, c.tag, "kwm");
      EXPECT_EQ(checked.ok(), bits <= c.widest) << c.tag << " " << bits;
      if (!checked.ok()) {
        EXPECT_TRUE(
            SameStop(checked.stop(), ErrorStop("Value in option /FORMAT must be in range 1 to " +
                                               std::to_string(c.widest) + ".")))
            << c.tag;
      }
    }
  }
}

// The refusal points to the edit options' page under the name the program was started
// under.
TEST(CheckOptionsForTag, RefusesWhatTheKindCannotHold) {
  // "" stands for a name without an extension.
  const std::vector<std::string> tags = {"SDS", "KWM", "WAV", "SMP", "MIDI", ""};
  // Name and note pass only for KWM and SMP. Channel and number are refused for WAV and SMP. The
  // loop, format, audio and data options pass for every tag.
  const struct {
    const char* option;
    std::set<std::string> refusedFor;
  } cases[] = {
      {"name", {"SDS", "WAV", "MIDI", ""}},
      {"note", {"SDS", "WAV", "MIDI", ""}},
      {"channel", {"WAV", "SMP"}},
      {"number", {"WAV", "SMP"}},
      {"loopstart", {}},
      {"loopend", {}},
      {"looptype", {}},
      {"format", {}},
      {"audio", {}},
      {"data", {}},
  };
  for (const auto& c : cases) {
    for (const std::string& tag : tags) {
      // The program name given here, "KWM", is the one the help hint in the message repeats.
      const Outcome checked = CheckOptionsForTag(Given(c.option), tag, "KWM");
      EXPECT_EQ(!checked.ok(), c.refusedFor.count(tag) == 1) << c.option << " for [" << tag << "]";
      if (!checked.ok()) {
        EXPECT_TRUE(SameStop(checked.stop(),
                             ErrorStop("Option don't match filetype.  'KWM ?E'  for help.")));
      }
    }
  }
}

}  // namespace
}  // namespace kwm::test
