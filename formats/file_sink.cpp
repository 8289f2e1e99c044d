#include "formats/file_sink.hpp"

namespace kwm {

FileSink::FileSink(platform::File& file, const FormatDescriptor& format, const SmpExtras& extras,
                   SdsFileEnd sdsEnd)
    : file_(file), format_(format), extras_(extras), sdsEnd_(sdsEnd) {}

ErrorCode FileSink::Begin(const SampleHeader& header) {
  header_ = header;
  layout_ = format_.layout(header);
  written_ = 0;
  if (format_.packets) InitSdsPacketWriter(packetWriter_, header);
  return format_.writeHeader(file_, header, extras_);
}

ErrorCode FileSink::Take(SampleBlock& block) {
  ConvertBlockSignedness(block, layout_.twosComplement);
  written_ += block.count;
  if (format_.packets) return WriteSdsPackets(packetWriter_, file_, block);
  return WriteSampleBlock(file_, block, layout_);
}

ErrorCode FileSink::Finish() {
  ErrorCode code = kOk;
  if (format_.packets) {
    if (sdsEnd_ == SdsFileEnd::kClosingPacket || packetWriter_.pending.count > 0) {
      code = FlushSdsPacketWriter(packetWriter_, file_);
    }
  } else if (format_.writeTrailer != nullptr) {
    code = format_.writeTrailer(file_, header_, extras_);
  }
  if (code != kOk) return code;
  // Bytes still in the file's buffer are written only now; a disk that takes no more is
  // a failed write, never a finished copy.
  if (!file_.Flush() || file_.WriteFailed()) return kCantWrite;
  return kOk;
}

}  // namespace kwm
