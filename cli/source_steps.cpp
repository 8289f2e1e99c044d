#include "cli/source_steps.hpp"

#include "cli/fatal_error.hpp"
#include "samplelib/sds.hpp"

namespace kwm {

uint16_t SourceStepSize(const FormatTag& sourceTag, const SampleHeader& sourceHeader,
                        uint16_t rawBlockSize, const Text& sourceName) {
  if (sourceTag != kTagSds) return rawBlockSize;
  if (sourceHeader.bits > kMaxSdsBits) FatalError(ErrorMessage(kIllegalFormat, sourceName));
  return kPacketDataSize / SdsBytesPerSample(sourceHeader.bits);
}

ErrorCode ReadSourceStep(const FormatTag& sourceTag, const SampleHeader& sourceHeader,
                         platform::File& source, SampleBlock& block, uint16_t n) {
  const uint8_t bits = sourceHeader.bits;
  if (sourceTag == kTagSds) {
    return ReadSdsPacket(sourceHeader, source, block,
                         static_cast<uint16_t>(SdsBytesPerSample(bits) * n));
  }
  return ReadSampleBlock(source, block, sourceTag, bits, n);
}

}  // namespace kwm
