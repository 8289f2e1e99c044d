#include "formats/file_sink.hpp"

#include "formats/block_codec.hpp"

namespace kwm {

FileSink::FileSink(platform::File& file, const FormatDescriptor& format, const SmpExtras& extras,
                   SdsFileEnd sdsEnd)
    : file_(file), format_(format), extras_(extras), sdsEnd_(sdsEnd) {}

ErrorCode FileSink::Begin(const SampleHeader& header) {
  header_ = header;
  layout_ = format_.layout(header);
  rawLayout_ = format_.openWriter == OpenRawWriter;
  twosComplement_ = layout_.twosComplement;
  written_ = 0;
  writer_ = format_.openWriter(WriterTarget{file_, format_, header_, extras_, sdsEnd_});
  return writer_->Begin();
}

ErrorCode FileSink::Take(SampleBlock& block) {
  ConvertBlockSignedness(block, twosComplement_);
  written_ += block.count;
  return writer_->Write(block);
}

ErrorCode FileSink::Finish() {
  if (ErrorCode code = writer_->End(); code != kOk) return code;
  // Bytes still in the file's buffer are written only now; a disk that takes no more is
  // a failed write, never a finished copy.
  if (!file_.Flush() || file_.WriteFailed()) return kCantWrite;
  return kOk;
}

}  // namespace kwm
