// The page runs kwm itself for the header display and for every save: the same command
// line, the same checks and messages, the same bytes.
#include <emscripten.h>

#include "app/arguments.hpp"
#include "converter/driver.hpp"
#include "converter/help_screens.hpp"
#include "core/text.hpp"
#include "formats/format_table.hpp"
#include "web/bindings/page.hpp"

extern "C" {

// Runs kwm with the arguments given one a line (after the program name), in the
// module's file system. Gives the exit status; kwm_output() holds what it wrote.
EMSCRIPTEN_KEEPALIVE int kwm_run(kwm::web::Page* page, const char* argumentLines) {
  // The page's runs all go by kwm's name.
  const kwm::ArgumentList arguments =
      kwm::ArgumentList(kwm::web::SplitLines(argumentLines)).Named("kwm");
  return page->host.RunReported(
      [&](const kwm::platform::Host& host) { return kwm::RunConverter(arguments, host); },
      kwm::ShowHelp);
}

// Which edits a format keeps, as kwm's option check asks its table: JSON
// {"texts": /NAME, "midiFields": /NUMBER and /CHANNEL, "loop": the loop options}.
EMSCRIPTEN_KEEPALIVE const char* kwm_format_holds(kwm::web::Page* page, const char* tag) {
  const kwm::FormatDescriptor* format = kwm::FindFormat(kwm::UpperCase(tag));
  const kwm::FormatFields holds = format != nullptr ? format->holds : kwm::FormatFields{};
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  page->status = std::string("{\"texts\":") + flag(holds.texts) + ",\"midiFields\":" +
                 flag(holds.midiFields) + ",\"loop\":" + flag(holds.loop) + "}";
  return page->status.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* kwm_output(kwm::web::Page* page) {
  return page->host.Output().c_str();
}

}  // extern "C"
