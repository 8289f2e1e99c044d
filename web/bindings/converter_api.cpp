// The page runs kwm itself for the header display and for every save: the same command
// line, the same checks and messages, the same bytes.
#include <emscripten.h>

#include "app/arguments.hpp"
#include "app/conversion/driver.hpp"
#include "web/bindings/web_host.hpp"

extern "C" {

// Runs kwm with the arguments given one a line (after the program name), in the
// module's file system. Gives the exit status; kwm_output() holds what it wrote.
EMSCRIPTEN_KEEPALIVE int kwm_run(const char* argumentLines) {
  const kwm::ArgumentList arguments(kwm::web::SplitLines(argumentLines));
  return kwm::web::RunReported([&] { return kwm::RunConverter(arguments); },
                               kwm::ShowConverterHelp);
}

EMSCRIPTEN_KEEPALIVE const char* kwm_output() {
  return kwm::web::RunOutput().c_str();
}

}  // extern "C"
