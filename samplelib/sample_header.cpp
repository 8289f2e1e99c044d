#include "samplelib/sample_header.hpp"

namespace kwm {

Text defaultNote = "[KWM]";

void InitSampleHeader(SampleHeader& header) {
  header = SampleHeader{};
  header.note = defaultNote;
}

void InitSmpExtras(SmpExtras& extras, const SampleHeader& /*header*/) {
  extras = SmpExtras{};
}

}  // namespace kwm
