/*
 * Feeds a source file's samples to the copy step by step, through the block reader its stored
 * format opens or through the raw reader when none is set. Read marks each block with the stored
 * sign convention and counts samples only after a read succeeds.
 */
#include "formats/file_source.hpp"

#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {

int64_t FailedReadPosition(bool packets, int32_t samplesRead, uint16_t stepSamples) {
  if (!packets || stepSamples == 0) return samplesRead;
  // Integer division gives the packet index: 100 samples read at 40 a packet fall in packet 2,
  // after the dump header and two packets.
  return kDumpHeaderSize + int64_t{kDataPacketSize} * (samplesRead / stepSamples);
}

int64_t StatedDataBytes(const SampleHeader& header) {
  const FormatDescriptor* format = header.stored.format;
  return format != nullptr ? format->statedDataBytes(header) : RawDataBytes(header);
}

bool HoldsStatedData(platform::File& file, const SampleHeader& header) {
  const int64_t stated = StatedDataBytes(header);
  return stated < 0 || file.Size() - file.Position() >= stated;
}

FileSource::FileSource(platform::File& file, const SampleHeader& header, uint16_t stepSamples)
    : header_(header),
      stepSamples_(stepSamples),
      reader_(header.stored.format != nullptr
                  ? header.stored.format->openReader(file, header, stepSamples)
                  : OpenRawReader(file, header, stepSamples)) {}

ErrorCode FileSource::Read(SampleBlock& block, uint16_t n) {
  const ErrorCode code = reader_->Read(block, n);
  if (code != kOk) return code;
  SetBlockSignedness(block, header_.stored.twosComplement);
  samplesRead_ += n;
  return kOk;
}

}  // namespace kwm
