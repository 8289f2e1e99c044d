#pragma once
#include <string>
#include <string_view>

namespace kwm::platform {

// Text as it may reach the terminal: a text that is valid UTF-8 without control
// characters is kept; otherwise every byte becomes its code page 437 glyph (NUL a blank).
std::string ToDisplayText(std::string_view text);
// The UTF-8 glyph of a code page 437 byte.
std::string_view Cp437Glyph(unsigned char byte);

}  // namespace kwm::platform
