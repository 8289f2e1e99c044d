#pragma once
// A destination file in one format: its header, the samples in the format's layout and
// sign convention (or in SDS data packets), and what follows them.
#include <cstdint>

#include "platform/file.hpp"
#include "formats/block_sink.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {

// How an SDS destination ends.
enum class SdsFileEnd : uint8_t {
  kClosingPacket,  // always one more packet, empty after a full last one: kwm's SDS files
  kExactPackets,   // only the packets the samples fill: a received dump as it came
};

class FileSink final : public BlockSink {
 public:
  // The file is open for writing at its start; format must be writable (every writable
  // format has a header writer and a layout). The extras (SMP)
  // are read when the header and the trailer are written.
  FileSink(platform::File& file, const FormatDescriptor& format, const SmpExtras& extras,
           SdsFileEnd sdsEnd = SdsFileEnd::kClosingPacket);

  ErrorCode Begin(const SampleHeader& header) override;
  ErrorCode Take(SampleBlock& block) override;
  // The last packet or the trailer, then every buffered byte: 21 when the disk took less.
  ErrorCode Finish() override;

  bool WritesPackets() const { return format_.packets; }
  int32_t SamplesWritten() const { return written_; }
  uint32_t PacketsWritten() const { return packetWriter_.packetsWritten; }

 private:
  platform::File& file_;
  const FormatDescriptor& format_;
  const SmpExtras& extras_;
  SdsFileEnd sdsEnd_;
  // Settled by Begin, so that no block pays for a lookup.
  SampleHeader header_;
  DataLayout layout_;
  SdsPacketWriter packetWriter_;
  int32_t written_ = 0;
};

}  // namespace kwm
