#include "formats/file_source.hpp"

#include "formats/sds_layout.hpp"

namespace kwm {

int64_t FailedReadPosition(bool packets, int32_t samplesRead, uint16_t stepSamples) {
  if (!packets || stepSamples == 0) return samplesRead;
  return kDumpHeaderSize + int64_t{kDataPacketSize} * (samplesRead / stepSamples);
}

int64_t StatedDataBytes(const SampleHeader& header) {
  const int64_t length = header.length > 0 ? header.length : 0;
  if (header.stored.packets) {
    const int64_t perPacket = SamplesPerPacket(header.bits);
    return (length + perPacket - 1) / perPacket * kDataPacketSize;
  }
  return length * header.stored.channels * header.stored.bytes;
}

bool HoldsStatedData(platform::File& file, const SampleHeader& header) {
  return file.Size() - file.Position() >= StatedDataBytes(header);
}

FileSource::FileSource(platform::File& file, const SampleHeader& header, uint16_t stepSamples)
    : file_(file), header_(header), stepSamples_(stepSamples) {}

ErrorCode FileSource::Read(SampleBlock& block, uint16_t n) {
  const ErrorCode code =
      header_.stored.packets
          ? ReadSdsPacket(header_, file_, block,
                          static_cast<uint16_t>(SdsBytesPerSample(header_.bits) * n))
          : ReadSampleBlock(file_, block, header_.stored, n);
  if (code != kOk) return code;
  SetBlockSignedness(block, header_.stored.twosComplement);
  samplesRead_ += n;
  return kOk;
}

int64_t FileSource::FailedPosition() const {
  return FailedReadPosition(header_.stored.packets, samplesRead_, stepSamples_);
}

}  // namespace kwm
