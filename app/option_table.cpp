#include "app/option_table.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/option_values.hpp"

namespace kwm {

namespace {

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

}  // namespace

bool IsDecibelValue(std::span<const OptionRule> table, const ArgumentList& arguments, int k) {
  if (k < 2 || !IsOptionWord(arguments[k - 1])) return false;
  const OptionRule* rule = FindRule(table, arguments[k - 1]);
  return rule != nullptr && TakesDecibels(*rule) && ParseDecibels(arguments[k]).has_value();
}

void TakeOption(std::span<const OptionRule> table, const ArgumentList& arguments, int& index,
                Options& options) {
  const std::string word = UpperCase(arguments[index]);
  const OptionRule* rule = FindRule(table, word);
  if (rule == nullptr) FatalError("Unknown option (" + word + ").");

  OptionValue value;
  switch (rule->value) {
    case ValueKind::kNone:
      break;
    case ValueKind::kText:
    case ValueKind::kTextOrPath:
      value.text = TextValue(arguments, index, rule->value == ValueKind::kTextOrPath);
      break;
    case ValueKind::kNumber:
      value.number = NumberValue(arguments, index, rule->min, rule->max);
      break;
    case ValueKind::kNumberOrWord:
      if (index < arguments.Count() && UpperCase(arguments[index + 1]) == rule->valueWord) {
        value.text = Text(rule->valueWord);
        ++index;
      } else {
        value.number = NumberValue(arguments, index, rule->min, rule->max);
      }
      break;
    case ValueKind::kDecibels:
    case ValueKind::kOptionalDecibels:
      value.decibels = DecibelValue(arguments, index, rule->min, rule->max,
                                    rule->value == ValueKind::kOptionalDecibels);
      break;
  }
  if (rule->group == OptionGroup::kHeader) options.headerEdit = true;
  if (rule->group == OptionGroup::kRewrite) options.rewriteEdit = true;
  rule->store(options, value);
}

}  // namespace kwm
