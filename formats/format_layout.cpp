/*
 * Turns a format tag and a sample width into the DataLayout the codec needs, so block reads,
 * writes and sign conversions can be asked for by tag. LayoutOf looks the tag up in the format
 * table and calls that format's own layout function. The width-only helpers feed it a header that
 * holds just bits.
 */
#include "formats/format_layout.hpp"

#include "formats/format_table.hpp"

namespace kwm {

DataLayout LayoutOf(const FormatTag& tag, const SampleHeader& header) {
  const FormatDescriptor* format = FindFormat(tag);
  // A tag no format claims, or a format without a layout function, falls back to NarrowLayout of
  // the width.
  if (format == nullptr || format->layout == nullptr) return NarrowLayout(header.bits);
  return format->layout(header);
}

// The format's layout for samples of this width, other header fields at their defaults.
static DataLayout LayoutOfWidth(const FormatTag& tag, uint8_t bits) {
  SampleHeader header;
  header.bits = bits;
  return LayoutOf(tag, header);
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const FormatTag& tag, uint8_t bits,
                          uint16_t n) {
  return ReadSampleBlock(file, block, LayoutOfWidth(tag, bits), n);
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const FormatTag& tag,
                           uint8_t bits) {
  return WriteSampleBlock(file, block, LayoutOfWidth(tag, bits));
}

bool IsTwosComplement(const FormatTag& tag, uint8_t bits) {
  return LayoutOfWidth(tag, bits).twosComplement;
}

void SetBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits) {
  block.signedData = IsTwosComplement(tag, bits) ? 1 : 0;
}

void ConvertBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits) {
  ConvertBlockSignedness(block, IsTwosComplement(tag, bits));
}

}  // namespace kwm
