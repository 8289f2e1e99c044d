/*
 * Parses the value after a loop option, choosing the form by the rule's kind: a word or two
 * integers for kRangeOrWord, otherwise a decimal number of milliseconds. The index moves past each
 * argument it takes, and each failure returns an error stop whose message names the option.
 */
#include "app/loop_option_values.hpp"

#include <optional>
#include <string>

#include "app/option_values.hpp"

namespace kwm {
namespace {

// The bounds come from the rule, so /AUTOLOOP takes 2 to 3 600 000 and /CROSSFADE takes 1 to 60
// 000.
Result<double> MillisecondValue(const OptionRule& rule, const ArgumentList& arguments, int& index,
                                bool optional) {
  return DecimalValue(arguments, index, rule.min, rule.max, optional, "ms");
}

}  // namespace

Result<OptionValue> ReadLoopValue(const OptionRule& rule, const ArgumentList& arguments,
                                  int& index) {
  OptionValue value;
  if (rule.value == ValueKind::kRangeOrWord) {
    // The word is compared in upper case, so "loop" matches LOOP; on a match the index moves by
    // one and no number is read.
    if (index < arguments.Count() && UpperCase(arguments[index + 1]) == rule.valueWord) {
      value.text = Text(rule.valueWord);
      ++index;
      return value;
    }
    // Keeps the option's own position, because NumberValue moves index on to the first number.
    const int option = index;
    Result<int32_t> first = NumberValue(arguments, index, rule.min, rule.max);
    if (!first.ok()) return first.stop();
    // The second number's messages name the option, as the first's do.
    const std::string word(arguments[option]);
    // A next argument that starts with '-' or '/' is taken as the next flag or option, not as the
    // second number.
    if (index >= arguments.Count() || StartsWith(arguments[index + 1], '-') ||
        StartsWith(arguments[index + 1], '/')) {
      return ErrorStop("Missing value in option " + word + ".");
    }
    ++index;
    const std::optional<int32_t> last = ParseNumber(arguments[index]);
    if (!last) return ErrorStop("Value in option " + word + " must be a number.");
    // For /TRIM, min is 0 and max is the int32 maximum, so in practice only a negative last number
    // fails here.
    if (*last < rule.min || *last > rule.max) {
      return ErrorStop("Value in option " + word + " must be in range " +
                       NumberText(rule.min, 0, ' ') + " to " + NumberText(rule.max, 0, ' ') + ".");
    }
    value.number = *first;
    value.second = *last;
    return value;
  }
  Result<double> ms =
      MillisecondValue(rule, arguments, index, rule.value == ValueKind::kOptionalMilliseconds);
  if (!ms.ok()) return ms.stop();
  // The milliseconds travel in OptionValue's decibels field.
  value.decibels = *ms;
  return value;
}

}  // namespace kwm
