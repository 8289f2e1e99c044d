#pragma once
// Reading the value of an option from the arguments that follow it. Both programs use
// these with their own option tables; every failure ends the run through FatalError.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/arguments.hpp"
#include "core/text.hpp"

namespace kwm {

// The text value of the option at `index`: the next argument, or, when it opens with a
// quote, the arguments up to the one that closes it, joined with single blanks and the
// quotes removed. `index` moves to the last argument taken. Case is kept.
Text TextValue(const ArgumentList& arguments, int& index);

// The number value of the option at `index`, within min to max; `index` moves on by one.
int32_t NumberValue(const ArgumentList& arguments, int& index, int32_t min, int32_t max);

// A whole 32-bit signed number: an optional "+" or "-", then decimal digits or "$" and
// hexadecimal digits, nothing else. Empty when the text is not such a number or the
// value does not fit 32 bits.
std::optional<int32_t> ParseNumber(std::string_view text);

}  // namespace kwm
