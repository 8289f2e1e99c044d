#include "app/loop_option_values.hpp"

#include <optional>
#include <string>

#include "app/option_values.hpp"

namespace kwm {
namespace {

Result<double> MillisecondValue(const OptionRule& rule, const ArgumentList& arguments, int& index,
                                bool optional) {
  const int k = index;
  const bool present = k < arguments.Count();
  std::optional<double> parsed = present ? ParseDecibels(arguments[k + 1]) : std::nullopt;
  if (!parsed && optional) return 0.0;
  const std::string option(arguments[k]);
  if (!parsed && (!present || StartsWith(arguments[k + 1], '/'))) {
    return ErrorStop("Missing value in option " + option + ".");
  }
  if (!parsed) return ErrorStop("Value in option " + option + " must be a number of ms.");
  index = k + 1;
  if (*parsed < rule.min || *parsed > rule.max) {
    return ErrorStop("Value in option " + option + " must be in range " +
                     NumberText(rule.min, 0, ' ') + " to " + NumberText(rule.max, 0, ' ') +
                     " ms.");
  }
  return *parsed;
}

}  // namespace

Result<OptionValue> ReadLoopValue(const OptionRule& rule, const ArgumentList& arguments,
                                  int& index) {
  OptionValue value;
  if (rule.value == ValueKind::kRangeOrWord) {
    if (index < arguments.Count() && UpperCase(arguments[index + 1]) == rule.valueWord) {
      value.text = Text(rule.valueWord);
      ++index;
      return value;
    }
    Result<int32_t> first = NumberValue(arguments, index, rule.min, rule.max);
    if (!first.ok()) return first.stop();
    Result<int32_t> last = NumberValue(arguments, index, rule.min, rule.max);
    if (!last.ok()) return last.stop();
    value.number = *first;
    value.second = *last;
    return value;
  }
  Result<double> ms =
      MillisecondValue(rule, arguments, index, rule.value == ValueKind::kOptionalMilliseconds);
  if (!ms.ok()) return ms.stop();
  value.decibels = *ms;
  return value;
}

}  // namespace kwm
