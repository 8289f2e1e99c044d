// The page runs kwm itself for the header display and for every save: the same command
// line, the same checks and messages, the same bytes.
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/arguments.hpp"
#include "converter/driver.hpp"
#include "web/bindings/web_host.hpp"

namespace {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    size_t end = text.find('\n');
    items.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return items;
}

}  // namespace

extern "C" {

// Runs kwm with the arguments given one a line (after the program name), in the
// module's file system. Gives the exit status; kwm_output() holds what it wrote.
EMSCRIPTEN_KEEPALIVE int kwm_run(const char* argumentLines) {
  const kwm::ArgumentList arguments(SplitLines(argumentLines));
  return kwm::web::RunCaptured([&] { kwm::RunConverter(arguments); });
}

EMSCRIPTEN_KEEPALIVE const char* kwm_output() {
  return kwm::web::RunOutput().c_str();
}

}  // extern "C"
