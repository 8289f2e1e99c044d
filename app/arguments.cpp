#include "app/arguments.hpp"

#include "core/text.hpp"

namespace kwm {

ArgumentList::ArgumentList(std::initializer_list<std::string_view> arguments) {
  for (std::string_view a : arguments) Add(a);
}

ArgumentList::ArgumentList(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) Add(a);
}

ArgumentList ArgumentList::FromMain(int argc, const char* const* argv) {
  ArgumentList list;
  for (int i = 1; i < argc; ++i) list.Add(argv[i]);
  return list;
}

void ArgumentList::Add(std::string_view argument) {
  items_.emplace_back(argument.substr(0, kMaxTextLength));
}

bool IsOptionWord(std::string_view argument) {
  return StartsWith(argument, '/') && argument.find('/', 1) == std::string_view::npos;
}

}  // namespace kwm
