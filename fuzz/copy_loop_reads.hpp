#pragma once
// After a header was read, the samples run through the programs' copy pipeline (the file
// source step by step into a sink), and what each step promises is checked.
#include "fuzz/fuzz_check.hpp"
#include "platform/file.hpp"
#include "core/sample_header.hpp"

namespace kwm::fuzz {

// KWM, WAV, SMP and AIFF data: blocks of 5000 frames through the codec, in the layout
// the header reader found; of several channels the first or the mix.
void ReadRawSamples(platform::File& file, const SampleHeader& header);
// Any format's data through its own block reader, step samples a step; of several
// channels the first or the mix. Only the pipeline's promises are checked.
void ReadFormatSamples(platform::File& file, const SampleHeader& header, uint16_t step);
// The readable format of the table a fuzzer's byte picks.
const FormatDescriptor* ReadableFormat(uint8_t pick);
// SDS data: one packet's worth per step.
void ReadSdsSamples(platform::File& file, const SampleHeader& header);

}  // namespace kwm::fuzz
