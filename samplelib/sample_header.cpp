/*
 * Derives a format tag from a file name's extension and resets sample headers, whose note comes
 * from the changeable defaultNote.
 */
#include "samplelib/sample_header.hpp"

namespace kwm {

Text defaultNote = "[KWM]";

FormatTag TagOfName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // Keeps at most four characters after the last dot, so "a.b.wave1" gives "wave".
  return FormatTag(name.substr(dot + 1, 4));
}

void InitSampleHeader(SampleHeader& header) {
  header = SampleHeader{};
  header.note = defaultNote;
}

void InitSmpExtras(SmpExtras& extras, const SampleHeader& /*header*/) {
  extras = SmpExtras{};
}

}  // namespace kwm
