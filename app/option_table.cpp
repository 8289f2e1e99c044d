/*
 * Handles one option at a time. TakeOption finds the typed word in a program's table, reads the
 * value its rule asks for, sets the rule's group flag and hands the value to the rule's store. The
 * index shared with the caller moves onto the last argument consumed, so the caller's loop
 * continues after the option's value.
 */
#include "app/option_table.hpp"

#include <string>

#include "app/option_values.hpp"

namespace kwm {

namespace {

// A linear search on the upper-cased word; the first rule with that word wins.
const OptionRule* FindRule(std::span<const OptionRule> table, std::string_view argument) {
  const std::string word = UpperCase(argument);
  for (const OptionRule& r : table) {
    if (r.word == word) return &r;
  }
  return nullptr;
}

bool TakesDecibels(const OptionRule& rule) {
  return rule.value == ValueKind::kDecibels || rule.value == ValueKind::kOptionalDecibels;
}

// The value the rule asks for, read from the arguments after the option at `index`.
Result<OptionValue> ReadValue(const OptionRule& rule, const ArgumentList& arguments, int& index) {
  OptionValue value;
  switch (rule.value) {
    case ValueKind::kNone:
      break;
    case ValueKind::kText:
    case ValueKind::kTextOrPath: {
      Result<Text> text = TextValue(arguments, index, rule.value == ValueKind::kTextOrPath);
      if (!text.ok()) return text.stop();
      value.text = *text;
      break;
    }
    case ValueKind::kNumberOrWord:
      // When the next argument matches the rule's word in any case, it is taken as text and number
      // stays 0; anything else is read as a number.
      if (index < arguments.Count() && UpperCase(arguments[index + 1]) == rule.valueWord) {
        value.text = Text(rule.valueWord);
        ++index;
        break;
      }
      [[fallthrough]];
    case ValueKind::kNumber: {
      Result<int32_t> number = NumberValue(arguments, index, rule.min, rule.max);
      if (!number.ok()) return number.stop();
      value.number = *number;
      break;
    }
    case ValueKind::kDecibels:
    case ValueKind::kOptionalDecibels: {
      Result<double> decibels = DecibelValue(arguments, index, rule.min, rule.max,
                                             rule.value == ValueKind::kOptionalDecibels);
      if (!decibels.ok()) return decibels.stop();
      value.decibels = *decibels;
      break;
    }
  }
  return value;
}

}  // namespace

Outcome TakeOption(std::span<const OptionRule> table, const ArgumentList& arguments, int& index,
                   Options& options) {
  const std::string word = UpperCase(arguments[index]);
  const OptionRule* rule = FindRule(table, word);
  if (rule == nullptr) return ErrorStop("Unknown option (" + word + ").");

  // The spelling as typed is kept so that messages about the value show the option the way it was
  // written.
  const std::string_view typed = arguments[index];
  Result<OptionValue> value = ReadValue(*rule, arguments, index);
  if (!value.ok()) return value.stop();
  value->word = typed;
  if (rule->group == OptionGroup::kHeader) options.headerEdit = true;
  if (rule->group == OptionGroup::kRewrite) options.rewriteEdit = true;
  return rule->store(options, *value);
}

bool IsDecibelValue(std::span<const OptionRule> table, const ArgumentList& arguments, int k) {
  // The option must sit at position 1 or later and look like an option word; otherwise the
  // argument is never taken as decibels.
  if (k < 2 || !IsOptionWord(arguments[k - 1])) return false;
  const OptionRule* rule = FindRule(table, arguments[k - 1]);
  return rule != nullptr && TakesDecibels(*rule) && ParseDecibels(arguments[k]).has_value();
}

}  // namespace kwm
