#include "app/option_table.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/option_values.hpp"

namespace kwm {

void TakeOption(std::span<const OptionRule> table, const ArgumentList& arguments, int& index,
                Options& options) {
  const std::string word = UpperCase(arguments[index]);
  const OptionRule* rule = nullptr;
  for (const OptionRule& r : table) {
    if (r.word == word) {
      rule = &r;
      break;
    }
  }
  if (rule == nullptr) FatalError("Unknown option (" + word + ").");

  OptionValue value;
  switch (rule->value) {
    case ValueKind::kNone:
      break;
    case ValueKind::kText:
      value.text = TextValue(arguments, index);
      break;
    case ValueKind::kNumber:
      value.number = NumberValue(arguments, index, rule->min, rule->max);
      break;
  }
  if (rule->group == OptionGroup::kHeader) options.headerEdit = true;
  if (rule->group == OptionGroup::kRewrite) options.rewriteEdit = true;
  rule->store(options, value);
}

}  // namespace kwm
