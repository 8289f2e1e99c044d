/*
 * Counts the bytes a dump sends: the header, plus one whole data packet for every packet's worth
 * of sample words, rounded up.
 */
#include "sender/sample_bytes.hpp"

#include <string>

#include "formats/sds_layout.hpp"

namespace kwm {

Result<int64_t> SampleBytes(const SampleHeader& header, const FormatTag& tag,
                            DumpHeaderKind kind) {
  // The tag is checked before the width, so a file that is not SDS gives -1 whatever its bits.
  if (tag != kTagSds && tag != kTagMidi) return int64_t{-1};
  if (header.bits == 0 || header.bits > 32) return int64_t{-1};
  if (header.bits > kMaxSdsBits) {
    return ErrorStop("Illegal sample format (" + NumberText(header.bits, 0, ' ') + ").");
  }
  // The length is widened to 64 bits before the multiplication, so a long sample's byte count
  // cannot wrap.
  const int64_t dataBytes = int64_t{header.length} * SdsBytesPerSample(header.bits);
  // A remainder of even one byte adds a whole packet.
  const int64_t packets = dataBytes / kPacketDataSize + (dataBytes % kPacketDataSize > 0 ? 1 : 0);
  const int64_t headerBytes =
      kind == DumpHeaderKind::kExtended ? kExtendedHeaderSize : kDumpHeaderSize;
  return headerBytes + int64_t{kDataPacketSize} * packets;
}

}  // namespace kwm
