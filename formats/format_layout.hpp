#pragma once
// The codec's reads, writes and sign conventions in the layout a format, named by its
// tag, has for a sample width: the codec knows layouts, the format table knows formats.
#include <cstdint>

#include "core/codec.hpp"

namespace kwm {

// The layout in which a format stores samples of header.bits (see format_table.hpp).
DataLayout LayoutOf(const FormatTag& tag, const SampleHeader& header);

// The layout the format of the tag has for the width.
ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const FormatTag& tag, uint8_t bits,
                          uint16_t n);
ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const FormatTag& tag,
                           uint8_t bits);
// True when the format keeps samples of this width in two's complement.
bool IsTwosComplement(const FormatTag& tag, uint8_t bits);
void SetBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits);
void ConvertBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits);

}  // namespace kwm
