// The SDS sysex file and the dump messages it holds.
#include "formats/sds_layout.hpp"

#include <cstring>

#include "formats/format_table.hpp"

namespace kwm {
namespace {

constexpr uint32_t kNanosecondsPerSecond = 1000000000;

// A rate of 0 (or less) has no period; 0 stands for "unknown" both ways.
uint32_t PeriodFromRate(int32_t rate) {
  return rate > 0 ? kNanosecondsPerSecond / static_cast<uint32_t>(rate) : 0;
}

int32_t RateFromPeriod(uint32_t period) {
  return period > 0 ? static_cast<int32_t>(kNanosecondsPerSecond / period) : 0;
}

DataLayout OffsetBinaryLayout(const SampleHeader& header) {
  return NarrowLayout(header.bits);
}

void SettleSdsHeader(SampleHeader& header) {
  if (header.bits < 8) header.bits = 8;
}

ErrorCode ReadSds(File& file, SampleHeader& header, SmpExtras& extras) {
  InitSmpExtras(extras, header);
  return ReadSdsHeader(file, header);
}

ErrorCode WriteSds(File& file, const SampleHeader& header, const SmpExtras&) {
  // A field beyond its 7-bit groups (more than 28 bits, a length or loop point beyond
  // 21 bits, a number beyond 14) would put a status byte inside the message: no sampler
  // or reader could take the dump.
  if (!DumpHeaderFits(header, header.number)) return kIllegalFormat;
  return WriteSdsHeader(file, header);
}

}  // namespace

const FormatDescriptor kSdsFormat = [] {
  FormatDescriptor f;
  f.tags[0] = "SDS";
  f.readable = true;
  f.writable = true;
  f.packets = true;
  f.maxBits = kMaxSdsBits;
  f.fixedHeader = true;
  f.readHeader = ReadSds;
  f.writeHeader = WriteSds;
  f.openReader = OpenSdsReader;
  f.openWriter = OpenSdsWriter;
  f.stepSamples = SdsStepSamples;
  f.statedDataBytes = SdsDataBytes;
  f.settleHeader = SettleSdsHeader;
  f.layout = OffsetBinaryLayout;
  f.holds.texts = false;
  f.holds.midiFields = true;
  f.holds.loop = true;
  f.shows.midiFields = true;
  f.shows.loop = true;
  return f;
}();

uint16_t SamplesPerPacket(uint8_t bits) {
  return kPacketDataSize / SdsBytesPerSample(bits);
}

uint8_t SdsBytesPerSample(uint8_t bits) {
  return bits < 8 ? 1 : bits < 15 ? 2 : bits < 22 ? 3 : 4;
}

void PutSevenBit14(FieldBuffer& buffer, uint16_t value) {
  PutByte(buffer, static_cast<uint8_t>(value % 128));
  PutByte(buffer, static_cast<uint8_t>((value / 128) % 256));
}

void PutSevenBit21(FieldBuffer& buffer, uint32_t value) {
  PutByte(buffer, static_cast<uint8_t>(value % 128));
  PutByte(buffer, static_cast<uint8_t>((value / 128) % 128));
  PutByte(buffer, static_cast<uint8_t>((value / 16384) % 256));
}

uint16_t GetSevenBit14(FieldBuffer& buffer) {
  uint16_t low = GetByte(buffer);
  return static_cast<uint16_t>(low + 128 * GetByte(buffer));
}

uint32_t GetSevenBit21(FieldBuffer& buffer) {
  uint32_t value = GetByte(buffer);
  value += 128 * static_cast<uint32_t>(GetByte(buffer));
  return value + 16384 * static_cast<uint32_t>(GetByte(buffer));
}

std::array<uint8_t, 4> SampleToGroups(uint16_t word, uint8_t bits) {
  uint8_t high = static_cast<uint8_t>(word >> 8);
  uint8_t low = static_cast<uint8_t>(word & 0xFF);
  return {static_cast<uint8_t>(high / 2), static_cast<uint8_t>((high % 2) * 64 + low / 4),
          static_cast<uint8_t>(bits > 14 ? (low % 4) * 32 : 0), 0};
}

uint16_t GroupsToSample(uint8_t g1, uint8_t g2, uint8_t g3, uint8_t /*g4*/, uint8_t bits) {
  uint8_t high = static_cast<uint8_t>(g1 * 2);
  uint8_t low = 0;
  if (bits > 7) high |= static_cast<uint8_t>(g2 / 64);
  if (bits > 8) low = static_cast<uint8_t>(g2 * 4);
  if (bits > 14) low |= static_cast<uint8_t>(g3 / 32);
  return static_cast<uint16_t>(high * 256 + low);
}

namespace {

// The packing loops of SampleToGroups and GroupsToSample with the bytes per sample fixed,
// so that they compile to straight shifts. A second group exists from 8 bits and a third
// from 15, so only the low half of the second group needs a width test: at 8 bits it
// adds nothing. Every byte comes out as the two functions give it, also for data bytes
// with the top bit set.
template <uint8_t kPerSample>
void EncodeSamples(const SampleBlock& block, uint16_t samples, uint8_t* out) {
  const uint16_t* words = block.words;
  for (uint16_t i = 0; i < samples; ++i, out += kPerSample) {
    const uint16_t word = words[i];
    out[0] = static_cast<uint8_t>(word >> 9);
    if constexpr (kPerSample > 1) out[1] = static_cast<uint8_t>((word >> 2) & 0x7F);
    if constexpr (kPerSample > 2) out[2] = static_cast<uint8_t>((word & 0x03) << 5);
    if constexpr (kPerSample > 3) out[3] = 0;
  }
  // Samples of more than 16 bits: bits 17 to 21 in the third group, 22 to 28 in the fourth.
  if constexpr (kPerSample > 2) {
    if (!block.wide) return;
    out -= size_t{samples} * kPerSample;
    for (uint16_t i = 0; i < samples; ++i, out += kPerSample) {
      const uint16_t low = block.lows[i];
      out[2] = static_cast<uint8_t>(out[2] | low >> 11);
      if constexpr (kPerSample > 3) out[3] = static_cast<uint8_t>((low >> 4) & 0x7F);
    }
  }
}

template <uint8_t kPerSample>
void DecodeSamples(const uint8_t* in, uint16_t samples, uint8_t bits, SampleBlock& block) {
  const unsigned secondLowMask = bits > 8 ? 0xFF : 0x00;
  uint16_t* words = block.words;
  for (uint16_t i = 0; i < samples; ++i, in += kPerSample) {
    const unsigned g2 = kPerSample > 1 ? in[1] : 0;
    const unsigned g3 = kPerSample > 2 ? in[2] : 0;
    const unsigned high = ((in[0] * 2u) & 0xFF) | g2 / 64;
    const unsigned low = ((g2 * 4u) & secondLowMask) | g3 / 32;
    words[i] = static_cast<uint16_t>(high << 8 | low);
  }
  block.wide = kPerSample > 2 && bits > 16;
  if constexpr (kPerSample > 2) {
    if (!block.wide) return;
    const auto keep = static_cast<uint16_t>(bits >= 32 ? 0xFFFF : 0xFFFF << (32 - bits));
    in -= size_t{samples} * kPerSample;
    for (uint16_t i = 0; i < samples; ++i, in += kPerSample) {
      unsigned low = (in[2] & 0x1Fu) << 11;
      if constexpr (kPerSample > 3) low |= (in[3] & 0x7Fu) << 4;
      block.lows[i] = static_cast<uint16_t>(low & keep);
    }
  }
}

}  // namespace

void EncodePacketData(const SampleBlock& block, uint8_t bits, PacketData& data) {
  uint8_t perSample = SdsBytesPerSample(bits);
  uint16_t samples = block.count < SamplesPerPacket(bits) ? block.count : SamplesPerPacket(bits);
  switch (perSample) {
    case 1:
      EncodeSamples<1>(block, samples, data.bytes);
      break;
    case 2:
      EncodeSamples<2>(block, samples, data.bytes);
      break;
    case 3:
      EncodeSamples<3>(block, samples, data.bytes);
      break;
    default:
      EncodeSamples<4>(block, samples, data.bytes);
      break;
  }
  data.count = static_cast<uint16_t>(samples * perSample);
}

void DecodePacketData(const PacketData& data, uint8_t bits, SampleBlock& block) {
  uint8_t perSample = SdsBytesPerSample(bits);
  uint16_t count = data.count < kPacketDataSize ? data.count : kPacketDataSize;
  uint16_t samples = static_cast<uint16_t>(count / perSample);
  switch (perSample) {
    case 1:
      DecodeSamples<1>(data.bytes, samples, bits, block);
      break;
    case 2:
      DecodeSamples<2>(data.bytes, samples, bits, block);
      break;
    case 3:
      DecodeSamples<3>(data.bytes, samples, bits, block);
      break;
    default:
      DecodeSamples<4>(data.bytes, samples, bits, block);
      break;
  }
  block.count = samples;
}

uint8_t PacketChecksum(const PacketData& data, uint8_t channel, uint8_t packetNumber) {
  uint8_t sum = kNonRealtime ^ kSubIdDataPacket ^ channel ^ packetNumber;
  for (uint8_t byte : data.bytes) sum ^= byte;
  return sum;
}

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

namespace {

// The 127 bytes of data packet k: framing, the samples in 7-bit groups (unused data
// bytes 0), the checksum over the header's channel, and the end mark.
void ComposeDataPacket(uint8_t (&packet)[kDataPacketSize], const SampleHeader& header,
                       const SampleBlock& samples, uint32_t k, uint8_t channelByte) {
  PacketData data;  // unused data bytes stay 0
  EncodePacketData(samples, header.bits, data);
  uint8_t packetNumber = static_cast<uint8_t>(k % 128);
  packet[0] = kSysexStart;
  packet[1] = kNonRealtime;
  packet[2] = channelByte;
  packet[3] = kSubIdDataPacket;
  packet[4] = packetNumber;
  std::memcpy(packet + 5, data.bytes, kPacketDataSize);
  packet[kDataPacketSize - 2] = PacketChecksum(data, header.channel, packetNumber);
  packet[kDataPacketSize - 1] = kSysexEnd;
}

}  // namespace

void BuildSdsDataPacket(FieldBuffer& buffer, const SampleHeader& header, const SampleBlock& samples,
                        uint32_t k, uint8_t channelByte) {
  uint8_t packet[kDataPacketSize];
  ComposeDataPacket(packet, header, samples, k, channelByte);
  ResetBuffer(buffer);
  PutBytes(buffer, packet, kDataPacketSize);
}

bool DumpHeaderFits(const SampleHeader& header, uint16_t sampleNumber) {
  if (header.bits == 0 || header.bits > kMaxSdsBits) return false;
  // Every field is checked in the form it travels in.
  FieldBuffer message;
  BuildSdsDumpHeader(message, header, 0, sampleNumber);
  for (uint16_t i = 1; i + 1 < message.used; ++i) {
    if (message.bytes[i] >= 0x80) return false;
  }
  return true;
}

void ParseSdsDumpHeader(std::span<const uint8_t, kDumpHeaderSize> message, SampleHeader& header) {
  // Bytes of 0x80 or more (only a file can hold them) count as they are.
  const auto seven14 = [&message](size_t at) {
    return static_cast<uint16_t>(message[at] + 128 * message[at + 1]);
  };
  const auto seven21 = [&message](size_t at) {
    return message[at] + 128 * static_cast<uint32_t>(message[at + 1]) +
           16384 * static_cast<uint32_t>(message[at + 2]);
  };
  header.channel = message[2];
  header.number = seven14(4);
  header.bits = message[6];
  header.rate = RateFromPeriod(seven21(7));
  header.length = static_cast<int32_t>(seven21(10));
  header.loopStart = static_cast<int32_t>(seven21(13));
  header.loopEnd = static_cast<int32_t>(seven21(16));
  header.loopType = message[19];
}

ErrorCode ReadSdsHeader(File& file, SampleHeader& header) {
  InitSampleHeader(header);
  FieldBuffer buffer;
  if (FillBuffer(file, buffer, kDumpHeaderSize) < kDumpHeaderSize) return kCantRead;
  const std::span<const uint8_t, kDumpHeaderSize> message(buffer.bytes, kDumpHeaderSize);
  if (message[0] != kSysexStart || message[1] != kNonRealtime) return kNotSysexFile;
  header.channel = message[2];  // kept when the sub-ID is not a dump header's
  if (message[3] != kSubIdDumpHeader) return kNotSdsFile;
  ParseSdsDumpHeader(message, header);
  if (message[kDumpHeaderSize - 1] != kSysexEnd) return kMissingEox;
  // Four 7-bit groups per sample word hold at most 28 bits; no packet layout is wider.
  if (header.bits > kMaxSdsBits) return kIllegalFormat;
  header.stored = OffsetBinaryLayout(header);
  header.stored.format = &kSdsFormat;
  return kOk;
}

ErrorCode WriteSdsHeader(File& file, const SampleHeader& header) {
  FieldBuffer buffer;
  BuildSdsDumpHeader(buffer, header, header.channel, header.number);
  return FlushBuffer(file, buffer) == kDumpHeaderSize ? kOk : kCantWrite;
}

ErrorCode ReadSdsPacket(const SampleHeader& header, File& file, SampleBlock& block, uint16_t n) {
  if (n > kPacketDataSize) n = kPacketDataSize;
  block.signedData = 0;
  // The five framing bytes with one read (the copy loop reads a packet per step). Bytes
  // past the end of the file count as 0, as single-byte reads give them, so a cut file
  // fails the same check as it would byte by byte.
  uint8_t framing[5] = {};
  file.Read(framing, sizeof framing);
  if (framing[0] != kSysexStart || framing[1] != kNonRealtime) return kNotSysexFile;
  // framing[2]: the channel byte, not checked
  if (framing[3] != kSubIdDataPacket) return kNotSdsFile;
  // framing[4]: the packet number, not checked

  PacketData data;
  bool hardwareFailure = false;
  size_t got = file.ReadReportingHardware(data.bytes, n, hardwareFailure);
  if (hardwareFailure) return kHardwareFailure;
  if (got < n) return kSdsMessageCut;

  // The unused rest of the data field, the checksum (not verified) and the end mark.
  uint8_t tail[kPacketDataSize + 2];
  const size_t tailSize = kPacketDataSize - n + 2;
  tail[tailSize - 1] = 0;
  file.Read(tail, tailSize);
  if (tail[tailSize - 1] != kSysexEnd) return kMissingEox;

  data.count = n;
  DecodePacketData(data, header.bits, block);
  return kOk;
}

ErrorCode WriteSdsPacket(const SampleHeader& header, File& file, const SampleBlock& samples,
                         uint32_t k) {
  // Composed in place and written with one call: the file writer runs once per packet.
  uint8_t packet[kDataPacketSize];
  ComposeDataPacket(packet, header, samples, k, header.channel);
  return file.Write(packet, kDataPacketSize) == kDataPacketSize ? kOk : kCantWrite;
}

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

namespace {

// The packet writer's way out into a file.
auto PacketsInto(File& file) {
  return [&file](const SampleHeader& header, const SampleBlock& samples, uint32_t k) {
    return WriteSdsPacket(header, file, samples, k);
  };
}

}  // namespace

ErrorCode WriteSdsPackets(SdsPacketWriter& writer, File& file, const SampleBlock& block) {
  return FeedSdsPacketWriter(writer, block, PacketsInto(file));
}

ErrorCode FlushSdsPacketWriter(SdsPacketWriter& writer, File& file) {
  return FlushSdsPacketWriterWith(writer, PacketsInto(file));
}

}  // namespace kwm
