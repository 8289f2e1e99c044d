#include "cli/option_check.hpp"

#include <string>

#include "cli/fatal_error.hpp"

namespace kwm {

void CheckOptionsForTag(const Options& options, const FormatTag& tag) {
  const bool holdsTexts = tag == kTagKwm || tag == kTagSmp;
  const bool holdsMidiFields = tag != kTagWav && tag != kTagSmp;
  const bool holdsLoop = tag != kTagWav;
  const bool refused =
      ((options.nameGiven || options.noteGiven) && !holdsTexts) ||
      ((options.channelGiven || options.numberGiven) && !holdsMidiFields) ||
      ((options.loopStartGiven || options.loopEndGiven || options.loopTypeGiven) && !holdsLoop);
  if (refused) {
    FatalError("Option don't match filetype.  '" + programName.str() + " ?E'  for help.");
  }
}

}  // namespace kwm
