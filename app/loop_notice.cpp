#include "app/loop_notice.hpp"

#include "app/run_report.hpp"

namespace kwm {

void ReportLoopWithoutType(platform::Console& console, const Options& options,
                           const SampleHeader& written) {
  // A /LOOPTYPE NO given with the points asked for exactly this.
  if (!(options.loopStartGiven || options.loopEndGiven) || options.loopTypeGiven) return;
  if (IsLooped(written)) return;
  ReportLine(console, "No loop: the loop points play only with /LOOPTYPE FWD.");
}

}  // namespace kwm
