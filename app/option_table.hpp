#pragma once
// Options described by a table, so that each program lists its own options and shares
// the lookup, the value reading and the group flags.
#include <cstdint>
#include <span>
#include <string_view>

#include "app/arguments.hpp"
#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/text.hpp"

namespace kwm {

// Which group flag of Options an option sets.
enum class OptionGroup : uint8_t {
  kNone,
  kHeader,   // headerEdit: fixed-size header fields
  kRewrite,  // rewriteEdit: edits that rewrite the whole file
};

enum class ValueKind : uint8_t {
  kNone,    // the option takes no value
  kText,    // TextValue
  kTextOrPath,  // TextValue that may also be an absolute path
  kNumber,  // NumberValue within min to max
  kDecibels,          // DecibelValue within min to max dB, may start with "-"
  kOptionalDecibels,  // the same, taken only when the next argument is one (else 0)
  kNumberOrWord,      // NumberValue within min to max, or the rule's valueWord as text
};

struct OptionValue {
  std::string_view word;  // the option as typed ("/number"), for messages about its value
  int32_t number = 0;
  double decibels = 0.0;
  Text text;
};

struct OptionRule {
  std::string_view word;  // upper case, with its "/"
  OptionGroup group;
  ValueKind value;
  int32_t min;
  int32_t max;
  // Stores the value (and the option's own flag), or refuses it with an error stop.
  Outcome (*store)(Options& options, const OptionValue& value);
  // kNumberOrWord: the word taken in place of a number, upper case (given in any case).
  std::string_view valueWord = {};
};

// Handles the option word at `index`: looks it up (after upper-casing) in the table, sets
// its group flag, reads its value and stores it. `index` moves to the option's last value
// argument. An unknown word is the error "Unknown option (...).".
Outcome TakeOption(std::span<const OptionRule> table, const ArgumentList& arguments, int& index,
                   Options& options);

// True when argument k is the decibel value of the option before it ("/GAIN -3"): an
// argument starting with "-" that is no command.
bool IsDecibelValue(std::span<const OptionRule> table, const ArgumentList& arguments, int k);

}  // namespace kwm
