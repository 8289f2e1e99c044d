#pragma once
// How both programs take a source file's samples step by step: one SDS data packet's
// worth per step for an SDS source, a fixed block for the raw formats.
#include <cstdint>

#include "platform/file.hpp"
#include "samplelib/codec.hpp"
#include "samplelib/errors.hpp"
#include "samplelib/sample_header.hpp"
#include "samplelib/text.hpp"

namespace kwm {

// Samples per step: for an SDS source the samples of one data packet, otherwise
// rawBlockSize. An SDS source wider than a dump can describe has no packet layout and
// ends the run with "Illegal format (source name).".
uint16_t SourceStepSize(const FormatTag& sourceTag, const SampleHeader& sourceHeader,
                        uint16_t rawBlockSize, const Text& sourceName);

// Reads the next n samples of the source into the block.
ErrorCode ReadSourceStep(const FormatTag& sourceTag, const SampleHeader& sourceHeader,
                         platform::File& source, SampleBlock& block, uint16_t n);

}  // namespace kwm
