#include "fuzz/copy_loop_reads.hpp"

#include "formats/block_pump.hpp"
#include <vector>

#include "formats/format_layout.hpp"
#include "formats/format_table.hpp"
#include "formats/file_source.hpp"
#include "formats/sds_layout.hpp"

namespace kwm::fuzz {
namespace {

constexpr uint16_t kRawBlockSamples = 5000;
const FormatTag kTagAiff = "AIFF";

// Takes every block as the programs' sinks would: checks what the source promised, then
// narrows it and converts it to the sign of every destination kind.
class CheckingSink final : public BlockSink {
 public:
  CheckingSink(uint16_t mostPerBlock, uint8_t bits, bool sourceSigned)
      : most_(mostPerBlock), bits_(bits), sourceSigned_(sourceSigned) {}
  ErrorCode Begin(const SampleHeader&) override { return kOk; }
  ErrorCode Take(SampleBlock& block) override {
    FUZZ_CHECK(block.count >= 1 && block.count <= most_);
    FUZZ_CHECK((block.signedData != 0) == sourceSigned_);
    ReduceBlockBits(block, 8);
    for (const FormatTag* destination : {&kTagSds, &kTagKwm, &kTagWav, &kTagSmp, &kTagAiff}) {
      ConvertBlockSignedness(block, *destination, bits_);
    }
    return kOk;
  }
  ErrorCode Finish() override { return kOk; }

 private:
  uint16_t most_;
  uint8_t bits_;
  bool sourceSigned_;
};

class NeverStop final : public PumpWatcher {
 public:
  bool Moved(int32_t) override { return false; }
};

// Runs the file's samples through the copy pipeline; gives the code of a failed read.
ErrorCode Pump(platform::File& file, const SampleHeader& header, uint16_t step) {
  FileSource source(file, header, step);
  CheckingSink sink(step, header.bits, header.stored.twosComplement);
  NeverStop watcher;
  SampleBlock block;
  const PumpResult result = PumpBlocks(source, sink, header.length, 0, block, watcher);
  FUZZ_CHECK(result.end == PumpEnd::kDone || result.end == PumpEnd::kSourceFailed);
  FUZZ_CHECK(source.SamplesRead() <= (header.length > 0 ? header.length : 0));
  return result.code;
}

}  // namespace

void ReadRawSamples(platform::File& file, const SampleHeader& header) {
  SampleHeader source = header;
  // Of several channels, inputs of odd length take the mix, the others the first channel.
  if (source.stored.channels > 1 && (source.length & 1) != 0) source.stored.take = kMixChannels;
  const ErrorCode code = Pump(file, source, kRawBlockSamples);
  FUZZ_CHECK(code == kOk || code == kCantRead);
}

void ReadFormatSamples(platform::File& file, const SampleHeader& header, uint16_t step) {
  SampleHeader source = header;
  if (source.stored.channels > 1 && (source.length & 1) != 0) source.stored.take = kMixChannels;
  Pump(file, source, step);
}

const FormatDescriptor* ReadableFormat(uint8_t pick) {
  std::vector<const FormatDescriptor*> readable;
  for (const FormatDescriptor* format : AllFormats()) {
    if (format->readable) readable.push_back(format);
  }
  return readable[pick % readable.size()];
}

void ReadSdsSamples(platform::File& file, const SampleHeader& header) {
  // The reader refuses wider samples: no packet layout holds them.
  FUZZ_CHECK(header.bits <= kMaxSdsBits);
  const ErrorCode code = Pump(file, header, SamplesPerPacket(header.bits));
  // kCantRead: the file ends between two packets, short of the stated length.
  FUZZ_CHECK(code == kOk || code == kNotSysexFile || code == kNotSdsFile ||
             code == kSdsMessageCut || code == kMissingEox || code == kCantRead);
}

}  // namespace kwm::fuzz
