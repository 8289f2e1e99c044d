#pragma once
// Texts of the toolkit: counted strings of at most 255 characters, held in fixed-size
// records (no allocation), and the two shared text helpers.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kwm {

inline constexpr size_t kMaxTextLength = 255;

class Text {
 public:
  Text() = default;
  Text(std::string_view s) { Assign(s); }             // NOLINT: texts convert freely
  Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT

  void Assign(std::string_view s) {
    length_ = static_cast<uint8_t>(s.size() > kMaxTextLength ? kMaxTextLength : s.size());
    std::memcpy(chars_, s.data(), length_);
  }
  // Appends what fits; the rest is dropped.
  void Append(std::string_view s) {
    size_t room = kMaxTextLength - length_;
    size_t n = s.size() < room ? s.size() : room;
    std::memcpy(chars_ + length_, s.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void Clear() { length_ = 0; }

  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_; }
  std::string_view view() const { return {chars_, length_}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT
  char operator[](size_t i) const { return chars_[i]; }

  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  uint8_t length_ = 0;
  char chars_[kMaxTextLength] = {};
};

// The text with a to z replaced by A to Z, every other byte unchanged.
std::string UpperCase(std::string_view text);

// Decimal digits of value (with "-" when negative), right-aligned in width columns; the
// blanks in front are replaced by fill. Never cut; width 0 gives the plain digits.
std::string NumberText(int32_t value, int width, char fill);

// Code page 437 middle dot, the fill of the header display.
inline constexpr char kMiddleDot = static_cast<char>(250);

}  // namespace kwm
