/*
 * Reads option values from the argument list. RequireValue checks that a value follows, then
 * TextValue, NumberValue or DecimalValue consume it and move the caller's index, while ParseNumber
 * and ParseDecibels do the digit work on one string. Errors come back as stops naming the option
 * as typed.
 */
#include "app/option_values.hpp"

#include <string>

namespace kwm {
namespace {

// The option at k needs one more argument, and it must not look like a command or an
// option (an absolute path counts as an option here, unless the value may be a path).
Outcome RequireValue(const ArgumentList& arguments, int k, bool pathAllowed = false) {
  // A next argument starting with '-' is never a value here; one starting with '/' passes only
  // when paths are allowed and it is no option word.
  if (k >= arguments.Count() || StartsWith(arguments[k + 1], '-') ||
      (StartsWith(arguments[k + 1], '/') && (!pathAllowed || IsOptionWord(arguments[k + 1])))) {
    return ErrorStop("Missing value in option " + std::string(arguments[k]) + ".");
  }
  return {};
}

// A hexadecimal digit in either case, or -1, which ParseNumber treats as no digit.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<Text> TextValue(const ArgumentList& arguments, int& index, bool pathAllowed) {
  const int k = index;
  if (Outcome present = RequireValue(arguments, k, pathAllowed); !present.ok()) {
    return present.stop();
  }
  index = k + 1;
  // Joined in a plain string so that a closing quote past the 255th character is found.
  std::string value(arguments[index]);
  if (StartsWith(value, '"') || StartsWith(value, '\'')) {
    const char quote = value[0];
    // Example: the arguments "My and Piano" join into "My Piano", then lose the quotes to give My
    // Piano, with the index on the second.
    while (value.back() != quote && index < arguments.Count()) {
      ++index;
      value += ' ';
      value += arguments[index];
    }
    if (value.back() != quote) {
      return ErrorStop("Open string value in option " + std::string(arguments[k]) + ".");
    }
    // A lone quote character is both the opening and the closing one: an empty text.
    value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
  }
  return Text(value);
}

Result<int32_t> NumberValue(const ArgumentList& arguments, int& index, int32_t min, int32_t max) {
  const int k = index;
  if (Outcome present = RequireValue(arguments, k); !present.ok()) return present.stop();
  index = k + 1;
  std::optional<int32_t> value = ParseNumber(arguments[index]);
  const std::string option(arguments[k]);
  if (!value) return ErrorStop("Value in option " + option + " must be a number.");
  // Example: /CHANNEL 17 against the range 1 to 16 stops with the range message.
  if (*value < min || *value > max) {
    return ErrorStop("Value in option " + option + " must be in range " + NumberText(min, 0, ' ') +
                     " to " + NumberText(max, 0, ' ') + ".");
  }
  return *value;
}

Result<double> DecimalValue(const ArgumentList& arguments, int& index, int32_t min, int32_t max,
                            bool optional, std::string_view unit) {
  const int k = index;
  const bool present = k < arguments.Count();
  const std::optional<double> parsed =
      present ? ParseDecibels(arguments[k + 1]) : std::optional<double>();
  // An optional value that does not parse leaves the index where it is, so the next argument is
  // left to the caller.
  if (!parsed && optional) return 0.0;
  const std::string option(arguments[k]);
  // A missing value or a following option is told apart from a word that is present but no number.
  if (!parsed && (!present || StartsWith(arguments[k + 1], '/'))) {
    return ErrorStop("Missing value in option " + option + ".");
  }
  const std::string units(unit);
  if (!parsed) return ErrorStop("Value in option " + option + " must be a number of " + units + ".");
  // The index moves only once the value has parsed, and before the range check.
  index = k + 1;
  const double value = parsed.value_or(0.0);
  if (value < min || value > max) {
    return ErrorStop("Value in option " + option + " must be in range " + NumberText(min, 0, ' ') +
                     " to " + NumberText(max, 0, ' ') + " " + units + ".");
  }
  return value;
}

Result<double> DecibelValue(const ArgumentList& arguments, int& index, int32_t min, int32_t max,
                            bool optional) {
  return DecimalValue(arguments, index, min, max, optional, "dB");
}

std::optional<double> ParseDecibels(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0.0;
  int whole = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++whole) {
    value = value * 10.0 + (text[i] - '0');
  }
  int fraction = 0;
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fraction) {
      value += (text[i] - '0') * scale;
      scale /= 10.0;
    }
  }
  // Example: "-3.5" has 1 whole and 1 fraction digit and gives -3.5; "." has no digit, and 10
  // digits before the point are refused.
  if (i != text.size() || whole + fraction == 0 || whole > 9) return std::nullopt;
  return negative ? -value : value;
}

std::optional<int32_t> ParseNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // The magnitude may reach 2^31 only for the most negative value.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i]);
    // A digit beyond the base is refused, so 1A without $ is no number.
    if (digit < 0 || digit >= base) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace kwm
