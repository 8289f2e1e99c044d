#include "core/sample_header.hpp"

namespace kwm {

FormatTag TagOfName(std::string_view name) {
  // Only the file's own name counts: a dot in a directory name ("/tmp/takes.d/piano") is
  // no extension.
  const size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return FormatTag(name.substr(dot + 1, 4));
}

void InitSampleHeader(SampleHeader& header) {
  const Text note = header.note;
  header = SampleHeader{};
  header.note = note;
}

void InitSmpExtras(SmpExtras& extras, const SampleHeader& /*header*/) {
  extras = SmpExtras{};
}

}  // namespace kwm
