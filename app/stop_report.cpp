/*
 * Turns a stop into its output and its exit status. Each kind writes in its own way, and the
 * stop's status is returned whatever was written.
 */
#include "app/stop_report.hpp"

#include <cstdio>
#include <string>

#include "core/errors.hpp"
#include "platform/display_text.hpp"

namespace kwm {

int ReportStop(const Stop& stop, platform::Console& console, HelpPage showHelp,
               std::string_view program) {
  switch (stop.kind) {
    case Stop::Kind::kError:
      console.Write("Error: ");
      console.Write(stop.text);
      console.ClearToEndOfLine();
      console.EndLine();
      break;
    case Stop::Kind::kHardware:
      // The hardware text comes from the error table with no file name; stop.text is not used
      // here.
      console.Write("ERROR: " + ErrorMessage(kHardwareFailure, ""));
      console.EndLine();
      break;
    case Stop::Kind::kRuntime: {
      // The console is flushed first so that its pending output appears before this line on
      // standard error.
      console.Flush();
      const std::string line = "Runtime error: " + stop.text + " (" +
                               platform::ToDisplayText(stop.file) + ")\n";
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
      break;
    }
    case Stop::Kind::kHelp:
      // With a null HelpPage nothing is written, but the help stop's status is still returned.
      if (showHelp != nullptr) showHelp(console, program, stop.text);
      break;
    case Stop::Kind::kNotice:
      console.Write(stop.text);
      console.EndLine();
      break;
    case Stop::Kind::kQuiet:
      // A quiet stop writes nothing; only its status comes back.
      break;
  }
  return stop.status;
}

}  // namespace kwm
