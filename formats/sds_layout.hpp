#pragma once
// The MIDI Sample Dump Standard messages an SDS sysex file holds (the dump header and the
// data packets) and the file itself: a plain sequence of those messages. The messages only
// a MIDI link carries (handshake, Dump Request) are in sds/handshake.hpp.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/file.hpp"
#include "core/codec.hpp"
#include "core/errors.hpp"
#include "core/field_buffer.hpp"
#include "core/sample_header.hpp"
#include "formats/block_codec.hpp"

namespace kwm {

inline constexpr uint8_t kSysexStart = 0xF0;
inline constexpr uint8_t kNonRealtime = 0x7E;
inline constexpr uint8_t kSysexEnd = 0xF7;
inline constexpr uint8_t kSubIdDumpHeader = 0x01;
inline constexpr uint8_t kSubIdDataPacket = 0x02;
inline constexpr uint16_t kDumpHeaderSize = 21;
inline constexpr uint16_t kDataPacketSize = 127;
inline constexpr uint16_t kPacketDataSize = 120;
// Widest sample an SDS dump can describe (4 bytes of 7-bit groups).
inline constexpr uint8_t kMaxSdsBits = 28;
// Largest sample number a dump header carries (two 7-bit groups).
inline constexpr int32_t kMaxSdsNumber = 16383;

struct PacketData {
  uint16_t count = 0;  // meaningful bytes at the start of bytes
  uint8_t bytes[kPacketDataSize] = {};
};

// 1 for 0-7 bits, 2 for 8-14, 3 for 15-21, 4 for 22-28 (and, defensively, above).
uint8_t SdsBytesPerSample(uint8_t bits);
// The samples of one data packet at this width: as many as fit into its 120 data bytes.
uint16_t SamplesPerPacket(uint8_t bits);

void PutSevenBit14(FieldBuffer& buffer, uint16_t value);
void PutSevenBit21(FieldBuffer& buffer, uint32_t value);
uint16_t GetSevenBit14(FieldBuffer& buffer);
uint32_t GetSevenBit21(FieldBuffer& buffer);

std::array<uint8_t, 4> SampleToGroups(uint16_t word, uint8_t bits);
uint16_t GroupsToSample(uint8_t g1, uint8_t g2, uint8_t g3, uint8_t g4, uint8_t bits);
void EncodePacketData(const SampleBlock& block, uint8_t bits, PacketData& data);
void DecodePacketData(const PacketData& data, uint8_t bits, SampleBlock& block);
uint8_t PacketChecksum(const PacketData& data, uint8_t channel, uint8_t packetNumber);

// Builds the 21-byte dump header into an emptied buffer.
void BuildSdsDumpHeader(FieldBuffer& buffer, const SampleHeader& header, uint8_t channelByte,
                        uint16_t sampleNumber);
// The fields of a 21-byte dump header (channel, number, bits, rate, length, loop) into
// header, the rest of it left as it is. The framing bytes are the caller's to check.
void ParseSdsDumpHeader(std::span<const uint8_t, kDumpHeaderSize> message, SampleHeader& header);
// True when the dump header of this sample can be sent as valid System Exclusive: every
// field fits its 7-bit groups (sample number up to 16383; period, length and loop points
// up to 2,097,151; a width of 1 to 28 bits). A byte of 0x80 or more inside the message
// would be a status byte that breaks the dump at any sampler or MIDI tool.
bool DumpHeaderFits(const SampleHeader& header, uint16_t sampleNumber);

// Builds the 127-byte data packet with counter k into an emptied buffer; the checksum
// uses the header's channel.
void BuildSdsDataPacket(FieldBuffer& buffer, const SampleHeader& header,
                        const SampleBlock& samples, uint32_t k, uint8_t channelByte);

// SDS file.
ErrorCode ReadSdsHeader(File& file, SampleHeader& header);
ErrorCode WriteSdsHeader(File& file, const SampleHeader& header);
// n: data bytes wanted (bytes per sample x samples), at most 120. A hardware failure of
// the data read gives kHardwareFailure, which the programs report as a run-ending error.
ErrorCode ReadSdsPacket(const SampleHeader& header, File& file, SampleBlock& block, uint16_t n);
ErrorCode WriteSdsPacket(const SampleHeader& header, File& file, const SampleBlock& samples,
                         uint32_t k);

struct SdsPacketWriter {
  SampleHeader header;
  uint32_t samplesWritten = 0;
  uint32_t packetsWritten = 0;
  SampleBlock pending;
  uint16_t samplesPerPacket = 0;
  uint16_t bytesPerSample = 0;
};

void InitSdsPacketWriter(SdsPacketWriter& writer, const SampleHeader& header);

// Cuts a block into packets: emit(header, pending, k) is called for every packet that
// becomes full and gives an ErrorCode. Shared by the file writer and the MIDI sender.
template <class Emit>
ErrorCode FeedSdsPacketWriter(SdsPacketWriter& writer, const SampleBlock& block, Emit&& emit) {
  uint32_t remaining = block.count;
  while (remaining > 0) {
    uint32_t room = writer.samplesPerPacket - writer.pending.count;
    uint32_t take = room < remaining ? room : remaining;
    const uint32_t at = block.count - remaining;
    std::copy(block.words + at, block.words + at + take, writer.pending.words + writer.pending.count);
    writer.pending.wide = block.wide;
    if (block.wide) {
      std::copy(block.lows + at, block.lows + at + take, writer.pending.lows + writer.pending.count);
    }
    writer.pending.count = static_cast<uint16_t>(writer.pending.count + take);
    remaining -= take;
    writer.samplesWritten += take;
    if (writer.pending.count == writer.samplesPerPacket) {
      ErrorCode e = emit(writer.header, writer.pending, writer.packetsWritten);
      writer.packetsWritten += 1;
      writer.pending.count = 0;
      if (e != kOk) return e;
    }
  }
  return kOk;
}

// Emits the last packet, whatever is pending (even nothing).
template <class Emit>
ErrorCode FlushSdsPacketWriterWith(SdsPacketWriter& writer, Emit&& emit) {
  ErrorCode e = emit(writer.header, writer.pending, writer.packetsWritten);
  writer.packetsWritten += 1;
  writer.pending.count = 0;
  return e;
}

ErrorCode WriteSdsPackets(SdsPacketWriter& writer, File& file, const SampleBlock& block);
ErrorCode FlushSdsPacketWriter(SdsPacketWriter& writer, File& file);

// The SDS file's data hooks of the format table (sds_blocks.cpp): one packet per step.
std::unique_ptr<BlockReader> OpenSdsReader(File& file, const SampleHeader& header,
                                           uint16_t stepSamples);
std::unique_ptr<BlockWriter> OpenSdsWriter(const WriterTarget& target);
uint16_t SdsStepSamples(const SampleHeader& header, uint16_t rawBlockSize);
int64_t SdsDataBytes(const SampleHeader& header);

}  // namespace kwm
