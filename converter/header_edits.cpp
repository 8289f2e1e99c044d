#include "converter/header_edits.hpp"

namespace kwm {

void ApplyWidthRules(const FormatTag& tag, SampleHeader& header) {
  if (tag == kTagSds && header.bits < 8) header.bits = 8;
  if (tag == kTagSmp && header.bits != 16) header.bits = 16;
}

int64_t KwmHeaderSize(const SampleHeader& header) {
  // "KWM:", the name, its end mark, version, note length, the note, 23 fixed bytes.
  return 30 + static_cast<int64_t>(header.name.size()) + static_cast<int64_t>(header.note.size());
}

}  // namespace kwm
