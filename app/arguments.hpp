#pragma once
// The program's arguments as the system split them: texts numbered from 1, each cut to
// 255 characters.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kwm {

class ArgumentList {
 public:
  ArgumentList() = default;
  ArgumentList(std::initializer_list<std::string_view> arguments);
  explicit ArgumentList(const std::vector<std::string>& arguments);
  // The arguments after the program's own path.
  static ArgumentList FromMain(int argc, const char* const* argv);

  int Count() const { return static_cast<int>(items_.size()); }
  // Argument k, counted from 1 (1 to Count()).
  std::string_view operator[](int k) const { return items_[static_cast<size_t>(k - 1)]; }

 private:
  void Add(std::string_view argument);
  std::vector<std::string> items_;
};

inline bool StartsWith(std::string_view text, char c) {
  return !text.empty() && text[0] == c;
}

// An option word starts with "/". An argument that starts with "/" and holds a second
// "/" is an absolute path, a file name, not an option.
bool IsOptionWord(std::string_view argument);

}  // namespace kwm
