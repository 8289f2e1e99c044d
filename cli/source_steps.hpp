#pragma once
// How both programs take a source file's samples step by step: one SDS data packet's
// worth per step for an SDS source, a fixed block for the raw formats.
#include <cstdint>

#include "cli/options.hpp"
#include "platform/file.hpp"
#include "samplelib/codec.hpp"
#include "samplelib/errors.hpp"
#include "samplelib/sample_header.hpp"
#include "samplelib/text.hpp"

namespace kwm {

// Reads the source's header with the reader of its tag's format; the SMP reader fills
// the extras, for the others they get their defaults. A failed read ends
// the run with its message. Gives the samples per step: for an SDS source those of one
// data packet (a source wider than a dump can describe has no packet layout and ends the
// run with "Illegal format (source name)."), otherwise rawBlockSize.
uint16_t ReadSourceHeader(const FormatTag& sourceTag, platform::File& source,
                          SampleHeader& sourceHeader, SmpExtras& extras, uint16_t rawBlockSize,
                          const Text& sourceName);

// The source as the options take it: float samples become integers of the /FORMAT width
// when given; of a source of several channels /MONO picks one or the mix, and without it
// the run ends with the message that says so.
void SettleSource(const Options& options, const FormatTag& sourceTag, SampleHeader& sourceHeader,
                  const Text& sourceName);

// Where a failed read happened: for an SDS source the file offset of the packet that
// failed (21-byte dump header, 127 bytes a packet, blockSize samples a packet); for any
// other source the samples read so far.
int64_t FailedReadPosition(const FormatTag& sourceTag, int32_t converted, uint16_t blockSize);

// Reads the next n samples of the source into the block. A failed read writes the line
// "Position: " with FailedReadPosition and ends the run with the read's message.
void ReadSourceStep(const FormatTag& sourceTag, const SampleHeader& sourceHeader,
                    platform::File& source, SampleBlock& block, uint16_t n, int32_t converted,
                    uint16_t blockSize, const Text& sourceName);

}  // namespace kwm
