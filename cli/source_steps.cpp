#include "cli/source_steps.hpp"

#include "cli/fatal_error.hpp"
#include "platform/host.hpp"
#include "samplelib/formats.hpp"
#include "samplelib/sds.hpp"

namespace kwm {

uint16_t ReadSourceHeader(const FormatTag& sourceTag, platform::File& source,
                          SampleHeader& sourceHeader, SmpExtras& extras, uint16_t rawBlockSize,
                          const Text& sourceName) {
  ErrorCode code;
  if (sourceTag == kTagSds) {
    code = ReadSdsHeader(source, sourceHeader);
  } else if (sourceTag == kTagKwm) {
    code = ReadKwmHeader(source, sourceHeader);
  } else if (sourceTag == kTagWav) {
    code = ReadWavHeader(source, sourceHeader);
  } else {
    code = ReadSmpHeader(source, sourceHeader, extras);
  }
  if (code != kOk) FatalError(ErrorMessage(code, sourceName));
  if (sourceTag != kTagSmp) InitSmpExtras(extras, sourceHeader);

  if (sourceTag != kTagSds) return rawBlockSize;
  if (sourceHeader.bits > kMaxSdsBits) FatalError(ErrorMessage(kIllegalFormat, sourceName));
  return kPacketDataSize / SdsBytesPerSample(sourceHeader.bits);
}

int64_t FailedReadPosition(const FormatTag& sourceTag, int32_t converted, uint16_t blockSize) {
  if (sourceTag != kTagSds || blockSize == 0) return converted;
  return kDumpHeaderSize + int64_t{kDataPacketSize} * (converted / blockSize);
}

void ReadSourceStep(const FormatTag& sourceTag, const SampleHeader& sourceHeader,
                    platform::File& source, SampleBlock& block, uint16_t n, int32_t converted,
                    uint16_t blockSize, const Text& sourceName) {
  const uint8_t bits = sourceHeader.bits;
  const ErrorCode code = sourceTag == kTagSds
                             ? ReadSdsPacket(sourceHeader, source, block,
                                             static_cast<uint16_t>(SdsBytesPerSample(bits) * n))
                             : ReadSampleBlock(source, block, sourceTag, bits, n);
  if (code == kOk) return;
  auto& console = platform::TheConsole();
  console.Write("Position: " + std::to_string(FailedReadPosition(sourceTag, converted, blockSize)));
  console.EndLine();
  FatalError(ErrorMessage(code, sourceName));
}

}  // namespace kwm
