// Placeholder until the help pages and the header display land.
#include "converter/header_display.hpp"
#include "converter/help_screens.hpp"
#include "platform/process.hpp"

namespace kwm {
void ShowHelp(std::string_view) { platform::ExitProgram(0); }
void HighlightedLine(std::string_view, int) {}
void RuleLine() {}
void ShowHeader(const SampleHeader&, const SmpExtras&, std::string_view, const FormatTag&,
                platform::File&, const Options&) {}
std::string NoteName(int) { return {}; }
}  // namespace kwm
