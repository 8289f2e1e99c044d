#pragma once
// Reading the values of the loop options: milliseconds (/AUTOLOOP [ms], /CROSSFADE ms)
// and a range of samples or a word (/TRIM first last, /TRIM LOOP).
#include "app/arguments.hpp"
#include "app/option_table.hpp"
#include "app/stop.hpp"

namespace kwm {

// The value of the option at `index` for a rule of kind kMilliseconds,
// kOptionalMilliseconds or kRangeOrWord; `index` moves to its last argument.
//  - milliseconds: a decimal number ("20", "2.5") within min to max, in `decibels`; the
//    optional kind takes the next argument only when it is a number (else 0, index kept);
//  - a range: two numbers within min to max in `number` and `second`, or the rule's
//    valueWord (in any case) in `text`.
Result<OptionValue> ReadLoopValue(const OptionRule& rule, const ArgumentList& arguments,
                                  int& index);

}  // namespace kwm
