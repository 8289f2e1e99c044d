// RIFF WAVE files: every chunk walked in any order (fmt, data, smpl and the name of a
// LIST INFO chunk are used, the others skipped), PCM and IEEE float in the plain or the
// extensible format chunk, and the canonical 44-byte header on writing (with a LIST INFO
// chunk before the data for a named sample), with a smpl chunk after the data for a loop.
#include <cstdint>
#include <cstring>

#include "formats/chunk_walk.hpp"
#include "formats/info_list.hpp"
#include "formats/sample_name.hpp"
#include "core/codec.hpp"
#include "core/field_buffer.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"

namespace kwm {
namespace {

constexpr uint16_t kRiffPreambleSize = 12;  // "RIFF", size, "WAVE"
constexpr uint32_t kPcmFormatFieldsSize = 16;
constexpr uint16_t kPcmFormatCode = 1;
constexpr uint16_t kFloatFormatCode = 3;
// WAVE_FORMAT_EXTENSIBLE: the real format is the first word of a sub-format GUID that
// follows the PCM fields (after the extension size, valid bits and channel mask).
constexpr uint16_t kExtensibleFormatCode = 0xFFFE;
constexpr uint32_t kExtensibleFormatFieldsSize = 40;
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint8_t kMaxWavBits = 32;
// smpl: 36 bytes of fields, then 24 bytes per loop.
constexpr uint32_t kSmplFieldsSize = 36;
constexpr uint32_t kSmplLoopSize = 24;
constexpr uint32_t kSmplChunkSize = kSmplFieldsSize + kSmplLoopSize;
constexpr uint32_t kSmplAlternating = 1;

// The fmt chunk's fields as the file states them.
struct WavFormat {
  uint16_t code = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;       // bits per sample (the container for extensible data)
  uint16_t validBits = 0;  // extensible only; 0 when not stated
};

ErrorCode ReadFormatChunk(File& file, const ChunkHead& chunk, WavFormat& format) {
  uint8_t fields[kExtensibleFormatFieldsSize] = {};
  const size_t got = ReadChunkBody(file, chunk, fields, sizeof fields);
  if (got < kPcmFormatFieldsSize) return chunk.size < kPcmFormatFieldsSize ? kIllegalFormat
                                                                         : kCantRead;
  format.code = static_cast<uint16_t>(Le16(fields));
  format.channels = static_cast<uint16_t>(Le16(fields + 2));
  format.rate = Le32(fields + 4);
  format.bits = static_cast<uint16_t>(Le16(fields + 14));
  if (format.code != kExtensibleFormatCode) return kOk;
  if (got < kExtensibleFormatFieldsSize) return kNotPcm;
  const uint8_t* guid = fields + 24;
  if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) != 0) return kNotPcm;
  format.code = static_cast<uint16_t>(Le16(guid));
  format.validBits = static_cast<uint16_t>(Le16(fields + 18));
  return kOk;
}

// The first loop and the unity note of a smpl chunk.
void ReadSamplerChunk(File& file, const ChunkHead& chunk, SampleHeader& header) {
  uint8_t fields[kSmplChunkSize] = {};
  const size_t got = ReadChunkBody(file, chunk, fields, sizeof fields);
  if (got < kSmplFieldsSize) return;
  const uint32_t note = Le32(fields + 12);
  if (note <= 127) header.midiNote = static_cast<int16_t>(note);
  if (Le32(fields + 28) == 0 || got < kSmplChunkSize) return;
  const uint8_t* loop = fields + kSmplFieldsSize;
  header.loopType = Le32(loop + 4) == kSmplAlternating ? LoopAlternating : LoopForward;
  header.loopStart = static_cast<int32_t>(Le32(loop + 8));
  header.loopEnd = static_cast<int32_t>(Le32(loop + 12));
}

// The header fields and data layout of a format chunk; 15 for encodings not handled.
ErrorCode TakeFormat(const WavFormat& format, SampleHeader& header) {
  if (format.code != kPcmFormatCode && format.code != kFloatFormatCode) return kNotPcm;
  // The length divides by the channels and the bytes per sample; neither may be 0.
  if (format.channels == 0 || format.channels > 255 || format.bits == 0) return kIllegalFormat;
  header.channels = static_cast<uint8_t>(format.channels);
  header.rate = static_cast<int32_t>(format.rate);
  DataLayout& layout = header.stored;
  layout.channels = header.channels;
  layout.bigEndian = false;
  if (format.code == kFloatFormatCode) {
    if (format.bits != 32 && format.bits != 64) return kIllegalFormat;
    layout.isFloat = true;
    layout.bytes = static_cast<uint8_t>(format.bits / 8);
    header.bits = kFloatIntegerBits;
  } else {
    if (format.bits > kMaxWavBits) return kIllegalFormat;
    const bool validGiven = format.validBits > 0 && format.validBits < format.bits;
    header.bits = static_cast<uint8_t>(validGiven ? format.validBits : format.bits);
    layout.bytes = ContainerBytes(static_cast<uint8_t>(format.bits));
  }
  layout.bits = header.bits;
  // Only 1-byte containers hold unsigned data; wider ones are signed whatever the valid
  // bits (an extensible chunk may state 8 or fewer in a 16-bit container).
  layout.twosComplement = layout.bytes > 1 || layout.isFloat;
  return kOk;
}

DataLayout WavLayout(const SampleHeader& header) {
  DataLayout layout;
  layout.bits = header.bits;
  layout.bytes = ContainerBytes(header.bits);
  layout.twosComplement = layout.bytes > 1;
  return layout;
}

int64_t DataSize(const SampleHeader& header) {
  // The same bytes per sample as the codec writes, so the size matches the data.
  return int64_t{header.length} * ContainerBytes(header.bits);
}

ErrorCode ReadWav(File& file, SampleHeader& header, SmpExtras& extras) {
  InitSmpExtras(extras, header);
  return ReadWavHeader(file, header);
}

ErrorCode WriteWav(File& file, const SampleHeader& header, const SmpExtras&) {
  return WriteWavHeader(file, header);
}

ErrorCode WriteWavTrailer(File& file, const SampleHeader& header, const SmpExtras&) {
  if (!IsLooped(header)) return kOk;
  FieldBuffer buffer;
  ResetBuffer(buffer);
  if (DataSize(header) & 1) PutByte(buffer, 0);  // the data chunk's pad byte
  char id[4];
  ToFixedField("smpl", id, 4);
  PutBytes(buffer, id, 4);
  PutLong(buffer, kSmplChunkSize);
  PutLong(buffer, 0);  // manufacturer
  PutLong(buffer, 0);  // product
  PutLong(buffer, header.rate > 0 ? 1000000000u / static_cast<uint32_t>(header.rate) : 0);
  PutLong(buffer, MidiNoteOr(header, kDefaultMidiNote));  // unity note
  PutLong(buffer, 0);  // pitch fraction
  PutLong(buffer, 0);  // SMPTE format
  PutLong(buffer, 0);  // SMPTE offset
  PutLong(buffer, 1);  // loops
  PutLong(buffer, 0);  // sampler data
  PutLong(buffer, 0);  // cue point
  PutLong(buffer, header.loopType == LoopAlternating ? kSmplAlternating : 0);
  PutLong(buffer, static_cast<uint32_t>(header.loopStart));
  PutLong(buffer, static_cast<uint32_t>(header.loopEnd));
  PutLong(buffer, 0);  // fraction
  PutLong(buffer, 0);  // play count: endless
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

}  // namespace

const FormatDescriptor kWavFormat = [] {
  FormatDescriptor f;
  f.tags[0] = "WAV";
  f.readable = true;
  f.writable = true;
  f.readHeader = ReadWav;
  f.writeHeader = WriteWav;
  f.writeTrailer = WriteWavTrailer;
  f.layout = WavLayout;
  f.holds.texts = false;
  f.holds.midiFields = false;
  f.holds.loop = true;
  f.keepsName = true;
  f.shows.name = true;
  f.shows.channels = true;
  return f;
}();

ErrorCode ReadWavHeader(File& file, SampleHeader& header) {
  InitSampleHeader(header);
  uint8_t preamble[kRiffPreambleSize];
  if (file.Read(preamble, sizeof preamble) < sizeof preamble) return kCantRead;
  if (!FieldMatches(preamble, 4, "RIFF")) return kNotRiffFile;
  if (!FieldMatches(preamble + 8, 4, "WAVE")) return kNotWaveFile;

  const int64_t fileSize = file.Size();
  WavFormat format;
  bool formatSeen = false;
  ChunkHead data;
  bool dataSeen = false;
  header.loopType = LoopOff;
  ChunkHead chunk;
  for (;;) {
    const ChunkRead next = NextChunk(file, false, chunk);
    if (next == ChunkRead::kEnd) break;
    // A lone identifier at the end is an empty last chunk, unless the reader needs it.
    if (next == ChunkRead::kIdOnly && !ChunkIs(chunk, "fmt ") && !ChunkIs(chunk, "data")) break;
    if (next != ChunkRead::kChunk) return kCantRead;
    if (ChunkIs(chunk, "fmt ") && !formatSeen) {
      if (ErrorCode e = ReadFormatChunk(file, chunk, format); e != kOk) return e;
      formatSeen = true;
    } else if (ChunkIs(chunk, "data") && !dataSeen) {
      data = chunk;
      dataSeen = true;
    } else if (ChunkIs(chunk, "smpl")) {
      ReadSamplerChunk(file, chunk, header);
    } else if (ChunkIs(chunk, "LIST") && header.name.empty()) {
      header.name = ReadInfoName(file, chunk, fileSize);
    }
    // A chunk that runs past the end of the file ends the walk; before fmt and data were
    // both found, the file was cut.
    const ChunkRead after = SkipChunk(file, chunk, fileSize);
    if (after == ChunkRead::kEnd) break;
    if (after == ChunkRead::kCut) {
      if (!formatSeen || !dataSeen) return kCantRead;
      break;
    }
  }
  if (!formatSeen) return kMissingFmt;
  if (ErrorCode e = TakeFormat(format, header); e != kOk) return e;
  if (!dataSeen) return kMissingData;

  // The data chunk's size is 32 bits unsigned: up to 4 GiB of samples.
  const int64_t frames = int64_t{data.size} / header.stored.bytes / header.channels;
  if (frames > INT32_MAX) return kSourceTooLong;
  header.length = static_cast<int32_t>(frames);
  if (header.loopType == LoopOff) {
    header.loopStart = 0;
    header.loopEnd = LastSampleOf(header.length);
  }
  if (!file.Seek(data.body)) return kCantRead;
  return kOk;
}

ErrorCode WriteWavHeader(File& file, const SampleHeader& header) {
  const int64_t dataSize = DataSize(header);
  const int64_t trailer = IsLooped(header) ? (dataSize & 1) + 8 + kSmplChunkSize : 0;
  const std::string_view name = ChunkNameOf(header.name);
  // The RIFF and data sizes are 32 bits.
  const int64_t riffSize = 36 + int64_t{InfoListBytes(name)} + dataSize + trailer;
  if (riffSize > UINT32_MAX) return kDestinationTooLong;
  int64_t byteRate = int64_t{header.rate} * header.channels * header.bits / 8;
  uint16_t blockAlign = static_cast<uint16_t>((header.bits * header.channels + 7) / 8);
  char id[4];

  FieldBuffer buffer;
  ResetBuffer(buffer);
  ToFixedField("RIFF", id, 4);
  PutBytes(buffer, id, 4);
  PutLong(buffer, static_cast<uint32_t>(riffSize));
  ToFixedField("WAVE", id, 4);
  PutBytes(buffer, id, 4);
  ToFixedField("fmt ", id, 4);
  PutBytes(buffer, id, 4);
  PutLong(buffer, kPcmFormatFieldsSize);
  PutWord(buffer, kPcmFormatCode);
  PutWord(buffer, header.channels);
  PutLong(buffer, static_cast<uint32_t>(header.rate));
  PutLong(buffer, static_cast<uint32_t>(byteRate));
  PutWord(buffer, blockAlign);
  PutWord(buffer, header.bits);
  PutInfoList(buffer, name);
  ToFixedField("data", id, 4);
  PutBytes(buffer, id, 4);
  PutLong(buffer, static_cast<uint32_t>(dataSize));
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

}  // namespace kwm
