// The data of an SDS file: one dump packet per step of a copy, read and written through
// the packet codec of sds_layout.
#include "formats/block_codec.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {
namespace {

// Each Read takes one dump packet. The n samples become data bytes at the header's width, so 40
// samples of 16 bits (3 bytes each) ask for 120. The header is held by reference and must outlive
// the reader.
class SdsReader final : public BlockReader {
 public:
  SdsReader(platform::File& file, const SampleHeader& header, uint16_t stepSamples)
      : file_(file), header_(header), stepSamples_(stepSamples) {}
  ErrorCode Read(SampleBlock& block, uint16_t n) override {
    return ReadSdsPacket(header_, file_, block,
                         static_cast<uint16_t>(SdsBytesPerSample(header_.bits) * n));
  }
  bool AtEnd() override { return file_.AtEnd(); }
  int64_t FailedPosition(int32_t samplesRead) const override {
    return FailedReadPosition(true, samplesRead, stepSamples_);
  }

 private:
  platform::File& file_;
  const SampleHeader& header_;
  uint16_t stepSamples_;
};

// Write cuts blocks into packets_ and emits each packet as it fills. End sends whatever partial
// packet is left.
class SdsWriter final : public BlockWriter {
 public:
  explicit SdsWriter(const WriterTarget& target) : target_(target) {
    InitSdsPacketWriter(packets_, target.header);
  }
  ErrorCode Begin() override {
    return target_.format.writeHeader(target_.file, target_.header, target_.extras);
  }
  ErrorCode Write(const SampleBlock& block) override {
    return WriteSdsPackets(packets_, target_.file, block);
  }
  ErrorCode End() override {
    // This branch is taken when the data ended on a packet boundary. For example, 120 samples at
    // 16 bits fill three packets of 40 with nothing pending, and kExactPackets stops there.
    // Otherwise the flush always emits one more packet, even an empty one.
    if (target_.sdsEnd == SdsFileEnd::kExactPackets && packets_.pending.count == 0) return kOk;
    return FlushSdsPacketWriter(packets_, target_.file);
  }
  // Counts every packet emitted, the flushed last one included.
  uint32_t PacketsWritten() const override { return packets_.packetsWritten; }

 private:
  WriterTarget target_;
  SdsPacketWriter packets_;
};

}  // namespace

std::unique_ptr<BlockReader> OpenSdsReader(platform::File& file, const SampleHeader& header,
                                           uint16_t stepSamples) {
  return std::make_unique<SdsReader>(file, header, stepSamples);
}

std::unique_ptr<BlockWriter> OpenSdsWriter(const WriterTarget& target) {
  return std::make_unique<SdsWriter>(target);
}

// One packet's samples make a step, whatever the raw block size. At 16 bits that is 120 / 3 = 40.
uint16_t SdsStepSamples(const SampleHeader& header, uint16_t /*rawBlockSize*/) {
  return SamplesPerPacket(header.bits);
}

// Rounds up to whole 127-byte packets. For example, 100 samples at 16 bits need 3 packets, which
// gives 381 bytes. The 21-byte dump header is not counted.
int64_t SdsDataBytes(const SampleHeader& header) {
  const int64_t length = header.length > 0 ? header.length : 0;
  const int64_t perPacket = SamplesPerPacket(header.bits);
  return (length + perPacket - 1) / perPacket * kDataPacketSize;
}

}  // namespace kwm
