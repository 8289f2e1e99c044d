/*
 * Makes text fit to draw on the console. Text that is valid UTF-8 with no control characters
 * passes through unchanged. Anything else is reread byte by byte as code page 437, each byte
 * becoming its glyph in UTF-8. The whole text is judged at once, so one stray byte turns every
 * byte of it into glyphs. Cp437Glyph gives the same lookup for a single byte.
 */
#include "platform/display_text.hpp"

#include <array>
#include <cstdint>

namespace kwm::platform {
namespace {

// Glyphs of code page 437, 0x00 to 0xFF, sixteen to a row. Position 0 is shown as a blank.
// clang-format off
constexpr std::array<std::string_view, 256> kCp437 = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
// clang-format on

// True when text is valid UTF-8 holding no C0 or C1 control character and no DEL.
bool IsCleanUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Control bytes fail before any decoding, and so does DEL.
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above reach the else branch and fail: the first two could
    // only encode values below 0x80, and the rest values past 0x10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The continuation bytes must all lie inside the text: a two-byte lead as the last byte has i
    // + 1 equal to the size and fails.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Three- and four-byte overlong forms fail here, as do values past 0x10FFFF; two-byte
    // overlongs were already stopped by the 0xC2 floor.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    // The sequence C2 85 decodes to 0x85 and fails here.
    if (cp >= 0x80 && cp <= 0x9F) return false;  // C1 controls
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string_view Cp437Glyph(unsigned char byte) {
  return kCp437[byte];
}

std::string ToDisplayText(std::string_view text) {
  if (IsCleanUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  // A glyph takes up to three UTF-8 bytes, so the text can grow past the reserved twice its size.
  for (char c : text) out += kCp437[static_cast<unsigned char>(c)];
  return out;
}

}  // namespace kwm::platform
