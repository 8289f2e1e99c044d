/*
 * Reads sample blocks for one file format, either from SDS data packets or from raw data, and
 * counts the samples read so that a failed read can be placed in the file.
 */
#include "samplelib/file_source.hpp"

#include "samplelib/format_table.hpp"
#include "samplelib/sds.hpp"

namespace kwm {

int64_t FailedReadPosition(const FormatTag& tag, int32_t samplesRead, uint16_t stepSamples) {
  const FormatDescriptor* format = FindFormat(tag);
  if (format == nullptr || !format->packets || stepSamples == 0) return samplesRead;
  // Counts whole packets past the dump header: with 40 samples a packet, 100 samples read gives
  // the header plus two packets.
  return kDumpHeaderSize + int64_t{kDataPacketSize} * (samplesRead / stepSamples);
}

FileSource::FileSource(platform::File& file, const FormatTag& tag, const SampleHeader& header,
                       uint16_t stepSamples)
    : file_(file),
      tag_(tag),
      header_(header),
      stepSamples_(stepSamples),
      twosComplement_(IsTwosComplement(tag, header.bits)) {}

ErrorCode FileSource::Read(SampleBlock& block, uint16_t n) {
  // Packet reads take a byte count, so 40 samples at 16 bits become 3 * 40 = 120 bytes.
  const ErrorCode code =
      header_.stored.packets
          ? ReadSdsPacket(header_, file_, block,
                          static_cast<uint16_t>(SdsBytesPerSample(header_.bits) * n))
          : ReadSampleBlock(file_, block, header_.stored, n);
  if (code != kOk) return code;
  SetBlockSignedness(block, twosComplement_);
  // Counted only on success, so FailedPosition points at the read that failed.
  samplesRead_ += n;
  return kOk;
}

int64_t FileSource::FailedPosition() const {
  return FailedReadPosition(tag_, samplesRead_, stepSamples_);
}

}  // namespace kwm
