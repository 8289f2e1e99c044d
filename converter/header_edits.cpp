#include "converter/header_edits.hpp"

namespace kwm {

void ApplyOptionEdits(const Options& options, SampleHeader& header) {
  const SampleHeader& v = options.values;
  if (options.nameGiven) header.name = v.name;
  if (options.noteGiven) header.note = v.note;
  if (options.channelGiven) header.channel = v.channel;
  if (options.numberGiven) header.number = v.number;
  if (options.formatGiven) header.bits = v.bits;
  if (options.loopStartGiven) header.loopStart = v.loopStart;
  if (options.loopEndGiven) header.loopEnd = v.loopEnd;
  if (options.loopTypeGiven) header.loopType = v.loopType;
}

void ApplyWidthRules(const FormatTag& tag, SampleHeader& header) {
  if (tag == kTagSds && header.bits < 8) header.bits = 8;
  if (tag == kTagSmp && header.bits != 16) header.bits = 16;
}

int64_t KwmHeaderSize(const SampleHeader& header) {
  // "KWM:", the name, its end mark, version, note length, the note, 23 fixed bytes.
  return 30 + static_cast<int64_t>(header.name.size()) + static_cast<int64_t>(header.note.size());
}

}  // namespace kwm
