#pragma once
// Reading the value of an option from the arguments that follow it. Both programs use
// these with their own option tables; a value that cannot be taken gives the error stop.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/arguments.hpp"
#include "app/stop.hpp"
#include "core/text.hpp"

namespace kwm {

// The text value of the option at `index`: the next argument, or, when it opens with a
// quote, the arguments up to the one that closes it, joined with single blanks and the
// quotes removed. `index` moves to the last argument taken. Case is kept. An absolute path
// ("/dev/ttyUSB0": a "/" and a second one) is a value only when the path is allowed.
Result<Text> TextValue(const ArgumentList& arguments, int& index, bool pathAllowed = false);

// The number value of the option at `index`, within min to max; `index` moves on by one.
Result<int32_t> NumberValue(const ArgumentList& arguments, int& index, int32_t min, int32_t max);

// The decibel value of the option at `index`, within min to max dB; `index` moves on by one.
// Unlike a number it may start with "-" ("/GAIN -3.5"). When optional, a next argument
// that is no decibel value is left alone and the value is 0 (index unchanged).
Result<double> DecibelValue(const ArgumentList& arguments, int& index, int32_t min, int32_t max,
                            bool optional);

// The same for a decimal value in another unit ("ms"), named in the messages.
Result<double> DecimalValue(const ArgumentList& arguments, int& index, int32_t min, int32_t max,
                            bool optional, std::string_view unit);

// Decibels: an optional "+" or "-", decimal digits, optionally "." and more digits (at
// least one digit in all, at most 9 before the point). Empty for anything else.
std::optional<double> ParseDecibels(std::string_view text);

// A whole 32-bit signed number: an optional "+" or "-", then decimal digits or "$" and
// hexadecimal digits, nothing else. Empty when the text is not such a number or the
// value does not fit 32 bits.
std::optional<int32_t> ParseNumber(std::string_view text);

}  // namespace kwm
