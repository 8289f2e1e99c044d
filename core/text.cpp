/*
 * Upper-cases ASCII letters only and pads decimal numbers on the left to a width.
 */
#include "core/text.hpp"

namespace kwm {

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string NumberText(int32_t value, int width, char fill) {
  std::string digits = std::to_string(value);
  // Fill goes before the sign: -5, width 4, fill '0' gives "00-5".
  if (width > 0 && digits.size() < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), fill);
  }
  return digits;
}

}  // namespace kwm
