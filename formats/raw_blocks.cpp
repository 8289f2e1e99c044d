// The raw data of WAV, AIFF, KWM and SMP files: interleaved frames read through the codec,
// mono samples written in the format's layout between its header and its trailer.
#include "formats/block_codec.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

// Each Read decodes n frames through ReadSampleBlock in the header's stored layout. The file is
// held by reference, so it must outlive the reader.
class RawReader final : public BlockReader {
 public:
  RawReader(platform::File& file, const DataLayout& layout) : file_(file), layout_(layout) {}
  ErrorCode Read(SampleBlock& block, uint16_t n) override {
    return ReadSampleBlock(file_, block, layout_, n);
  }
  bool AtEnd() override { return file_.AtEnd(); }
  // The count of samples read is returned as it stands, with no rounding to a step.
  int64_t FailedPosition(int32_t samplesRead) const override { return samplesRead; }

 private:
  platform::File& file_;
  DataLayout layout_;
};

// Calls must come in order: Begin writes the format's header, each Write adds a block in the
// layout, and End adds the trailer.
class RawWriter final : public BlockWriter {
 public:
  explicit RawWriter(const WriterTarget& target)
      : target_(target), layout_(target.format.layout(target.header)) {}
  ErrorCode Begin() override {
    return target_.format.writeHeader(target_.file, target_.header, target_.extras);
  }
  ErrorCode Write(const SampleBlock& block) override {
    return WriteSampleBlock(target_.file, block, layout_);
  }
  ErrorCode End() override {
    // A format without a trailer hook ends with its last data block. SMP's trailer follows the
    // data.
    if (target_.format.writeTrailer == nullptr) return kOk;
    return target_.format.writeTrailer(target_.file, target_.header, target_.extras);
  }

 private:
  WriterTarget target_;
  DataLayout layout_;
};

}  // namespace

// The step size is ignored, because raw data has no packet grain and each Read takes the n the
// caller asks for.
std::unique_ptr<BlockReader> OpenRawReader(platform::File& file, const SampleHeader& header,
                                           uint16_t /*stepSamples*/) {
  return std::make_unique<RawReader>(file, header.stored);
}

std::unique_ptr<BlockWriter> OpenRawWriter(const WriterTarget& target) {
  return std::make_unique<RawWriter>(target);
}

// A negative length counts as 0. For example, 1000 frames × 2 channels × 2 bytes gives 4000.
int64_t RawDataBytes(const SampleHeader& header) {
  const int64_t length = header.length > 0 ? header.length : 0;
  return length * header.stored.channels * header.stored.bytes;
}

uint16_t RawStepSamples(const SampleHeader& /*header*/, uint16_t rawBlockSize) {
  return rawBlockSize;
}

}  // namespace kwm
