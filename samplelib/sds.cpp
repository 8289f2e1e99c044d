// MIDI Sample Dump Standard messages and the SDS sysex file.
#include "samplelib/sds.hpp"

#include <cstring>

#include "platform/host.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

constexpr uint32_t kNanosecondsPerSecond = 1000000000;

// A rate of 0 (or less) has no period; 0 stands for "unknown" both ways.
uint32_t PeriodFromRate(int32_t rate) {
  // Truncates: 44100 Hz gives a period of 22675 ns, from 22675.7.
  return rate > 0 ? kNanosecondsPerSecond / static_cast<uint32_t>(rate) : 0;
}

int32_t RateFromPeriod(uint32_t period) {
  // Also truncates, so rates do not survive a round trip: 22675 ns gives 44101 Hz.
  return period > 0 ? static_cast<int32_t>(kNanosecondsPerSecond / period) : 0;
}

// Samples of one packet's worth that fit into 120 data bytes at this width.
uint16_t SamplesPerPacket(uint8_t bits) {
  // At 16 bits a sample takes 3 bytes, so 40 samples fill a packet; at 8 bits, 60 do.
  return kPacketDataSize / SdsBytesPerSample(bits);
}

}  // namespace

// One byte per seven bits, rounded up: 7 bits take 1 byte, 8 to 14 take 2, 15 to 21 take 3, and
// wider widths take 4.
uint8_t SdsBytesPerSample(uint8_t bits) {
  return bits < 8 ? 1 : bits < 15 ? 2 : bits < 22 ? 3 : 4;
}

// Least significant group first, so 300 goes out as 44, then 2.
void PutSevenBit14(FieldBuffer& buffer, uint16_t value) {
  PutByte(buffer, static_cast<uint8_t>(value % 128));
  PutByte(buffer, static_cast<uint8_t>((value / 128) % 256));
}

// Three groups, low first: 22675 goes out as 19, 49, 1, since 1 * 16384 + 49 * 128 + 19 = 22675.
void PutSevenBit21(FieldBuffer& buffer, uint32_t value) {
  PutByte(buffer, static_cast<uint8_t>(value % 128));
  PutByte(buffer, static_cast<uint8_t>((value / 128) % 128));
  PutByte(buffer, static_cast<uint8_t>((value / 16384) % 256));
}

uint16_t GetSevenBit14(FieldBuffer& buffer) {
  // Read into its own variable so the low byte is taken before the high one; operand order within
  // a single expression is unspecified.
  uint16_t low = GetByte(buffer);
  return static_cast<uint16_t>(low + 128 * GetByte(buffer));
}

uint32_t GetSevenBit21(FieldBuffer& buffer) {
  // Separate statements fix the order of the three reads.
  uint32_t value = GetByte(buffer);
  value += 128 * static_cast<uint32_t>(GetByte(buffer));
  return value + 16384 * static_cast<uint32_t>(GetByte(buffer));
}

// Splits a left-justified word into 7-bit groups from the top: bits 15 to 9, then bits 8 to 2,
// then bits 1 and 0 at the top of the third group when the width is over 14; the fourth group is
// always 0. For 0xABCD at 16 bits this gives 85, 115, 32.
std::array<uint8_t, 4> SampleToGroups(uint16_t word, uint8_t bits) {
  uint8_t high = static_cast<uint8_t>(word >> 8);
  uint8_t low = static_cast<uint8_t>(word & 0xFF);
  return {static_cast<uint8_t>(high / 2), static_cast<uint8_t>((high % 2) * 64 + low / 4),
          static_cast<uint8_t>(bits > 14 ? (low % 4) * 32 : 0), 0};
}

// Reverses SampleToGroups, taking from each group only the bits the width uses; g2 * 4 wraps in 8
// bits, which drops the bit already placed in high. The groups 85, 115, 32 at 16 bits give 0xABCD
// again.
uint16_t GroupsToSample(uint8_t g1, uint8_t g2, uint8_t g3, uint8_t /*g4*/, uint8_t bits) {
  uint8_t high = static_cast<uint8_t>(g1 * 2);
  uint8_t low = 0;
  if (bits > 7) high |= static_cast<uint8_t>(g2 / 64);
  if (bits > 8) low = static_cast<uint8_t>(g2 * 4);
  if (bits > 14) low |= static_cast<uint8_t>(g3 / 32);
  return static_cast<uint16_t>(high * 256 + low);
}

void EncodePacketData(const SampleBlock& block, uint8_t bits, PacketData& data) {
  uint8_t perSample = SdsBytesPerSample(bits);
  // Takes at most one packet's worth of samples from the front of the block; the rest are not
  // encoded here.
  uint16_t samples = block.count < SamplesPerPacket(bits) ? block.count : SamplesPerPacket(bits);
  for (uint16_t i = 0; i < samples; ++i) {
    std::array<uint8_t, 4> groups = SampleToGroups(block.words[i], bits);
    // Only the first perSample groups are stored, so at 16 bits the always-zero fourth group is
    // dropped.
    std::memcpy(data.bytes + i * perSample, groups.data(), perSample);
  }
  // A count of bytes, not samples: 40 samples at 16 bits give 120.
  data.count = static_cast<uint16_t>(samples * perSample);
}

void DecodePacketData(const PacketData& data, uint8_t bits, SampleBlock& block) {
  uint8_t perSample = SdsBytesPerSample(bits);
  // A count past the packet size is cut to it, and a trailing partial sample is dropped: 119 bytes
  // at 16 bits give 39 samples.
  uint16_t count = data.count < kPacketDataSize ? data.count : kPacketDataSize;
  uint16_t samples = static_cast<uint16_t>(count / perSample);
  for (uint16_t i = 0; i < samples; ++i) {
    // Zeroed so that no uninitialized group reaches GroupsToSample when fewer than four are
    // copied.
    uint8_t groups[4] = {};
    std::memcpy(groups, data.bytes + i * perSample, perSample);
    block.words[i] = GroupsToSample(groups[0], groups[1], groups[2], groups[3], bits);
  }
  block.count = samples;
}

uint8_t PacketChecksum(const PacketData& data, uint8_t channel, uint8_t packetNumber) {
  // XOR of the message bytes from the non-realtime byte through the data. Every one of the
  // kPacketDataSize data bytes counts, not only data.count of them, so unused bytes change the sum
  // unless they are 0.
  uint8_t sum = kNonRealtime ^ kSubIdDataPacket ^ channel ^ packetNumber;
  for (uint8_t byte : data.bytes) sum ^= byte;
  return sum;
}

// The field order matches what ReadSdsHeader takes apart. The rate goes out as a period in
// nanoseconds, so 44100 Hz is sent as 22675.
void BuildSdsDumpHeader(FieldBuffer& buffer, const SampleHeader& header, uint8_t channelByte,
                        uint16_t sampleNumber) {
  ResetBuffer(buffer);
  PutByte(buffer, kSysexStart);
  PutByte(buffer, kNonRealtime);
  PutByte(buffer, channelByte);
  PutByte(buffer, kSubIdDumpHeader);
  PutSevenBit14(buffer, sampleNumber);
  PutByte(buffer, header.bits);
  PutSevenBit21(buffer, PeriodFromRate(header.rate));
  PutSevenBit21(buffer, static_cast<uint32_t>(header.length));
  PutSevenBit21(buffer, static_cast<uint32_t>(header.loopStart));
  PutSevenBit21(buffer, static_cast<uint32_t>(header.loopEnd));
  PutByte(buffer, header.loopType);
  PutByte(buffer, kSysexEnd);
}

void BuildSdsDataPacket(FieldBuffer& buffer, const SampleHeader& header, const SampleBlock& samples,
                        uint32_t k, uint8_t channelByte) {
  PacketData data;  // unused data bytes stay 0
  EncodePacketData(samples, header.bits, data);
  // The number wraps at 128, so packet 130 is numbered 2.
  uint8_t packetNumber = static_cast<uint8_t>(k % 128);
  ResetBuffer(buffer);
  PutByte(buffer, kSysexStart);
  PutByte(buffer, kNonRealtime);
  PutByte(buffer, channelByte);
  PutByte(buffer, kSubIdDataPacket);
  PutByte(buffer, packetNumber);
  // The full data area goes out whatever data.count is, so each packet has the same size.
  PutBytes(buffer, data.bytes, kPacketDataSize);
  PutByte(buffer, PacketChecksum(data, header.channel, packetNumber));
  PutByte(buffer, kSysexEnd);
}

ErrorCode ReadSdsHeader(File& file, SampleHeader& header) {
  // Reset first, so every early return leaves defaults in the fields not yet read.
  InitSampleHeader(header);
  FieldBuffer buffer;
  if (FillBuffer(file, buffer, kDumpHeaderSize) < kDumpHeaderSize) return kCantRead;
  if (GetByte(buffer) != kSysexStart || GetByte(buffer) != kNonRealtime) return kNotSysexFile;
  // The channel byte is kept as read, without a range check.
  header.channel = GetByte(buffer);
  if (GetByte(buffer) != kSubIdDumpHeader) return kNotSdsFile;
  header.number = GetSevenBit14(buffer);
  header.bits = GetByte(buffer);
  // A period of 0 gives a rate of 0.
  header.rate = RateFromPeriod(GetSevenBit21(buffer));
  header.length = static_cast<int32_t>(GetSevenBit21(buffer));
  header.loopStart = static_cast<int32_t>(GetSevenBit21(buffer));
  header.loopEnd = static_cast<int32_t>(GetSevenBit21(buffer));
  header.loopType = GetByte(buffer);
  if (GetByte(buffer) != kSysexEnd) return kSdsMessageCut;
  // Four 7-bit groups per sample word hold at most 28 bits; no packet layout is wider.
  if (header.bits > kMaxSdsBits) return kIllegalFormat;
  return kOk;
}

ErrorCode WriteSdsHeader(File& file, const SampleHeader& header) {
  FieldBuffer buffer;
  BuildSdsDumpHeader(buffer, header, header.channel, header.number);
  // Succeeds only when the whole dump header was flushed.
  return FlushBuffer(file, buffer) == kDumpHeaderSize ? kOk : kCantWrite;
}

ErrorCode ReadSdsPacket(const SampleHeader& header, File& file, SampleBlock& block, uint16_t n) {
  // n counts data bytes, not samples, and is capped at one packet's data area.
  if (n > kPacketDataSize) n = kPacketDataSize;
  // Packet data is offset binary; this is set before any check, so it holds even when the read
  // fails.
  block.signedData = 0;
  if (ReadByte(file) != kSysexStart || ReadByte(file) != kNonRealtime) return kNotSysexFile;
  ReadByte(file);  // channel byte, not checked
  if (ReadByte(file) != kSubIdDataPacket) return kNotSdsFile;
  ReadByte(file);  // packet number, not checked

  PacketData data;
  bool hardwareFailure = false;
  size_t got = file.ReadReportingHardware(data.bytes, n, hardwareFailure);
  // On a hardware failure the program ends with status 1 after the message, and this function does
  // not return.
  if (hardwareFailure) {
    platform::TheConsole().Write("ERROR: Hardware failure.");
    platform::TheConsole().EndLine();
    platform::ExitProgram(1);
  }
  // A short read leaves block as it was, apart from signedData.
  if (got < n) return kSdsMessageCut;

  uint8_t unused[kPacketDataSize];
  // The rest of the fixed-size data area is read past and discarded, so the next reads reach the
  // checksum and the end byte.
  file.Read(unused, kPacketDataSize - n);
  ReadByte(file);  // checksum, not verified
  if (ReadByte(file) != kSysexEnd) return kMissingEox;

  // With n = 60 at 16 bits, 60 bytes are decoded into 20 samples.
  data.count = n;
  DecodePacketData(data, header.bits, block);
  return kOk;
}

ErrorCode WriteSdsPacket(const SampleHeader& header, File& file, const SampleBlock& samples,
                         uint32_t k) {
  FieldBuffer buffer;
  BuildSdsDataPacket(buffer, header, samples, k, header.channel);
  // Succeeds only when a full data packet was flushed.
  return FlushBuffer(file, buffer) == kDataPacketSize ? kOk : kCantWrite;
}

// Clears the pending block and counters and caches the sizes for header's width: 3 bytes a sample
// and 40 samples a packet at 16 bits.
void InitSdsPacketWriter(SdsPacketWriter& writer, const SampleHeader& header) {
  writer.header = header;
  writer.samplesWritten = 0;
  writer.packetsWritten = 0;
  writer.pending.signedData = 0;
  writer.pending.count = 0;
  std::memset(writer.pending.words, 0, sizeof writer.pending.words);
  writer.bytesPerSample = SdsBytesPerSample(header.bits);
  writer.samplesPerPacket = SamplesPerPacket(header.bits);
}

ErrorCode WriteSdsPackets(SdsPacketWriter& writer, File& file, const SampleBlock& block) {
  return FeedSdsPacketWriter(
      writer, block, [&file](const SampleHeader& header, const SampleBlock& samples, uint32_t k) {
        return WriteSdsPacket(header, file, samples, k);
      });
}

ErrorCode FlushSdsPacketWriter(SdsPacketWriter& writer, File& file) {
  // Uses the same file sink as WriteSdsPackets, so the packets from both calls go to the same
  // file.
  return FlushSdsPacketWriterWith(
      writer, [&file](const SampleHeader& header, const SampleBlock& samples, uint32_t k) {
        return WriteSdsPacket(header, file, samples, k);
      });
}

}  // namespace kwm
