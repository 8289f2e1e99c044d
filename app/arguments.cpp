/*
 * Builds the argument list from the texts of main or from given texts, cutting each text to
 * kMaxTextLength characters as it is stored. It also tells option words apart from absolute paths.
 */
#include "app/arguments.hpp"

#include "core/text.hpp"
#include "platform/process.hpp"

namespace kwm {

ArgumentList::ArgumentList(std::initializer_list<std::string_view> arguments) {
  for (std::string_view a : arguments) Add(a);
}

ArgumentList::ArgumentList(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) Add(a);
}

ArgumentList ArgumentList::FromMain(int argc, const char* const* argv,
                                    std::string_view defaultName) {
  ArgumentList list;
  // The name is taken from argv[0] only when it exists. When ProgramNameFromPath yields an empty
  // name, the next line falls back to defaultName.
  if (argc > 0 && argv[0] != nullptr) list.program_ = platform::ProgramNameFromPath(argv[0]);
  if (list.program_.empty()) list.program_ = defaultName;
  // Starts at 1 so the program's own path is not an argument; item k of the list is argv[k].
  for (int i = 1; i < argc; ++i) list.Add(argv[i]);
  return list;
}

ArgumentList ArgumentList::Named(std::string_view program) const {
  // The copy keeps every item; only the name changes.
  ArgumentList list = *this;
  list.program_ = program;
  return list;
}

void ArgumentList::Add(std::string_view argument) {
  items_.emplace_back(argument.substr(0, kMaxTextLength));
}

bool IsOptionWord(std::string_view argument) {
  // "/RATE" and a lone "/" are option words; "/tmp/a.wav" is a file name because it holds a second
  // "/".
  return StartsWith(argument, '/') && argument.find('/', 1) == std::string_view::npos;
}

}  // namespace kwm
