/*
 * Copies the option values a command line gave into a sample header, field by field, leaving every
 * field whose option was not given as it was.
 */
#include "app/options.hpp"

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

}  // namespace kwm
