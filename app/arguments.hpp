#pragma once
// The program's arguments as the system split them: texts numbered from 1, each cut to
// 255 characters, and the name the program was started under, which its messages use.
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
  // The arguments after the program's own path, named after that path (without directory
  // and extension); defaultName when the system gave no path.
  static ArgumentList FromMain(int argc, const char* const* argv, std::string_view defaultName);
  // The same arguments, for the program of that name.
  ArgumentList Named(std::string_view program) const;

  // The name the program was started under; empty unless given.
  std::string_view Program() const { return program_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // Argument k, counted from 1 (1 to Count()).
  std::string_view operator[](int k) const { return items_[static_cast<size_t>(k - 1)]; }

 private:
  void Add(std::string_view argument);
  std::string program_;
  std::vector<std::string> items_;
};

inline bool StartsWith(std::string_view text, char c) {
  return !text.empty() && text[0] == c;
}

// An option word starts with "/". An argument that starts with "/" and holds a second
// "/" is an absolute path, a file name, not an option.
bool IsOptionWord(std::string_view argument);

}  // namespace kwm
