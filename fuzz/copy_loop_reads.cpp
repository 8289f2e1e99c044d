#include "fuzz/copy_loop_reads.hpp"

#include "samplelib/codec.hpp"
#include "samplelib/sds.hpp"

namespace kwm::fuzz {
namespace {

constexpr uint16_t kRawBlockSamples = 5000;

// The sign and width steps of the copy loop, towards every destination kind.
void ConvertLikeTheCopyLoop(SampleBlock& block, const FormatTag& tag, uint8_t bits) {
  SetBlockSignedness(block, tag, bits);
  ReduceBlockBits(block, 8);
  for (const FormatTag* destination : {&kTagSds, &kTagKwm, &kTagWav, &kTagSmp}) {
    ConvertBlockSignedness(block, *destination, bits);
  }
  ConvertBlockSignedness(block, "AIFF", bits);
}

}  // namespace

void ReadRawSamples(platform::File& file, const SampleHeader& header, const FormatTag& tag) {
  SampleBlock block;
  DataLayout layout = header.stored;
  int32_t remaining = header.length;
  while (remaining > 0 && !file.AtEnd()) {
    const auto n =
        static_cast<uint16_t>(remaining < kRawBlockSamples ? remaining : kRawBlockSamples);
    // Alternate blocks take one channel and the mix, so that both paths run.
    layout.take = layout.take == 1 && layout.channels > 1 ? kMixChannels : 1;
    ErrorCode code = ReadSampleBlock(file, block, layout, n);
    FUZZ_CHECK(block.count <= n);
    FUZZ_CHECK(code == kOk ? block.count == n : code == kCantRead);
    if (code != kOk) return;
    ConvertLikeTheCopyLoop(block, tag, header.bits);
    remaining -= n;
  }
}

void ReadSdsSamples(platform::File& file, const SampleHeader& header) {
  // The reader refuses wider samples: no packet layout holds them.
  FUZZ_CHECK(header.bits <= kMaxSdsBits);
  const uint8_t perSample = SdsBytesPerSample(header.bits);
  const uint16_t perPacket = kPacketDataSize / perSample;
  SampleBlock block;
  int32_t remaining = header.length;
  while (remaining > 0 && !file.AtEnd()) {
    const auto n = static_cast<uint16_t>(remaining < perPacket ? remaining : perPacket);
    ErrorCode code = ReadSdsPacket(header, file, block, static_cast<uint16_t>(perSample * n));
    if (code != kOk) {
      FUZZ_CHECK(code == kNotSysexFile || code == kNotSdsFile || code == kSdsMessageCut ||
                 code == kMissingEox);
      return;
    }
    FUZZ_CHECK(block.count == n && block.signedData == 0);
    ConvertLikeTheCopyLoop(block, kTagSds, header.bits);
    remaining -= n;
  }
}

}  // namespace kwm::fuzz
