#pragma once
// After a header was read, the samples run through the programs' copy pipeline (the file
// source step by step into a sink), and what each step promises is checked. A broken promise aborts, which libFuzzer
// reports as a crash with its input.
#include <cstdio>
#include <cstdlib>

#include "platform/file.hpp"
#include "samplelib/sample_header.hpp"

#define FUZZ_CHECK(condition)                                      \
  do {                                                             \
    if (!(condition)) {                                            \
      std::fprintf(stderr, "fuzz check failed: %s\n", #condition); \
      std::abort();                                                \
    }                                                              \
  } while (0)

namespace kwm::fuzz {

// KWM, WAV, SMP and AIFF data: blocks of 5000 frames through the codec, in the layout
// the header reader found; of several channels the first or the mix.
void ReadRawSamples(platform::File& file, const SampleHeader& header, const FormatTag& tag);
// SDS data: one packet's worth per step.
void ReadSdsSamples(platform::File& file, const SampleHeader& header);

}  // namespace kwm::fuzz
