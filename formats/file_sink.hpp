#pragma once
// A destination file in one format: its header, the samples in the format's sign
// convention through the format's block writer, and what follows them.
#include <cstdint>
#include <memory>

#include "platform/file.hpp"
#include "formats/block_codec.hpp"
#include "formats/block_sink.hpp"
#include "formats/format_table.hpp"

namespace kwm {

class FileSink final : public BlockSink {
 public:
  // The file is open for writing at its start; format must have a writer (openWriter and a
  // layout). The extras (SMP) are read when the header and the trailer are written.
  FileSink(platform::File& file, const FormatDescriptor& format, const SmpExtras& extras,
           SdsFileEnd sdsEnd = SdsFileEnd::kClosingPacket);

  ErrorCode Begin(const SampleHeader& header) override;
  ErrorCode Take(SampleBlock& block) override;
  // The last packet or the trailer, then every buffered byte: 21 when the disk took less.
  ErrorCode Finish() override;

  bool WritesPackets() const { return format_.packets; }
  int32_t SamplesWritten() const { return written_; }
  // Samples whose bytes were copied past the writer, already as this format stores them.
  void CountCopied(int32_t samples) { written_ += samples; }
  // The layout of the samples the writer writes (Begin settled it), or nothing when they
  // are not raw frames (SDS packets, FLAC frames).
  const DataLayout* RawLayout() const { return rawLayout_ ? &layout_ : nullptr; }
  uint32_t PacketsWritten() const { return writer_ ? writer_->PacketsWritten() : 0; }

 private:
  platform::File& file_;
  const FormatDescriptor& format_;
  const SmpExtras& extras_;
  SdsFileEnd sdsEnd_;
  // Settled by Begin, so that no block pays for a lookup.
  SampleHeader header_;
  bool twosComplement_ = false;
  DataLayout layout_;
  bool rawLayout_ = false;
  std::unique_ptr<BlockWriter> writer_;
  int32_t written_ = 0;
};

}  // namespace kwm
