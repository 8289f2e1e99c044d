#include "sender/dump_name.hpp"

#include "app/file_names.hpp"

namespace kwm {

std::string DumpName(const SampleHeader& header, std::string_view sourceName) {
  std::string_view name = header.name.view();
  const size_t end = name.find_last_not_of(std::string_view(" \0", 2));
  name = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
  return std::string(name.empty() ? FileStem(sourceName) : name);
}

}  // namespace kwm
