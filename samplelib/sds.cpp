// Placeholder: the SDS messages and file come with the formats work.
#include "samplelib/sds.hpp"
namespace kwm {
uint8_t SdsBytesPerSample(uint8_t bits) { return bits < 8 ? 1 : bits < 15 ? 2 : bits < 22 ? 3 : 4; }
void InitSdsPacketWriter(SdsPacketWriter& writer, const SampleHeader& header) {
  writer = SdsPacketWriter{};
  writer.header = header;
  writer.bytesPerSample = SdsBytesPerSample(header.bits);
  writer.samplesPerPacket = static_cast<uint16_t>(120 / writer.bytesPerSample);
}
ErrorCode ReadSdsHeader(File&, SampleHeader& h) { InitSampleHeader(h); return kIllegalFormat; }
ErrorCode WriteSdsHeader(File&, const SampleHeader&) { return kCantWrite; }
ErrorCode ReadSdsPacket(const SampleHeader&, File&, SampleBlock&, uint16_t) { return kCantRead; }
ErrorCode WriteSdsPacket(const SampleHeader&, File&, const SampleBlock&, uint32_t) { return kCantWrite; }
ErrorCode WriteSdsPackets(SdsPacketWriter&, File&, const SampleBlock&) { return kCantWrite; }
ErrorCode FlushSdsPacketWriter(SdsPacketWriter&, File&) { return kCantWrite; }
}  // namespace kwm
