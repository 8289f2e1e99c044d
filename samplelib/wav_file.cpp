// RIFF WAVE files with PCM data: the canonical 44-byte header and the chunk walk.
#include <cstring>

#include "samplelib/codec.hpp"
#include "samplelib/field_buffer.hpp"
#include "samplelib/formats.hpp"

namespace kwm {
namespace {

constexpr uint16_t kRiffPreambleSize = 12;  // "RIFF", size, "WAVE"
constexpr uint16_t kFormatFieldsSize = 20;  // chunk size and the 16 bytes of PCM fields
constexpr uint16_t kChunkHeadSize = 8;      // identifier and size
constexpr uint32_t kPcmFormatFieldsSize = 16;
constexpr uint16_t kPcmFormatCode = 1;
// WAVE_FORMAT_EXTENSIBLE: the real format is the first word of a sub-format GUID that
// follows the PCM fields (after the extension size, valid bits and channel mask).
constexpr uint16_t kExtensibleFormatCode = 0xFFFE;
constexpr uint32_t kExtensibleFormatFieldsSize = 40;
constexpr uint16_t kExtensionHeadSize = 8;  // extension size, valid bits, channel mask
constexpr uint8_t kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint8_t kMaxWavBits = 32;

// Reads past n bytes; false when the file ends first. Reads in small runs so that a
// huge size on a short file stops at the end at once, and nothing is sized by n.
bool SkipBytes(File& file, uint32_t n) {
  uint8_t scratch[512];
  while (n > 0) {
    uint32_t take = n < sizeof scratch ? n : static_cast<uint32_t>(sizeof scratch);
    if (file.Read(scratch, take) < take) return false;
    n -= take;
  }
  return true;
}

// Walks the chunks after "WAVE" up to and including the identifier "fmt ".
ErrorCode FindFormatChunk(File& file) {
  for (;;) {
    if (file.AtEnd()) return kMissingFmt;
    char id[4];
    if (file.Read(id, sizeof id) < sizeof id) return kCantRead;
    if (FieldMatches(id, sizeof id, "fmt ")) return kOk;
    int32_t size = static_cast<int32_t>(ReadLong(file));
    if (size >= 0) {
      uint32_t padded = static_cast<uint32_t>(size) + (size & 1);  // odd chunks carry a pad byte
      if (!SkipBytes(file, padded)) return kCantRead;
    }
  }
}

// For an extensible format chunk: reads the extension and tells whether its sub-format
// is PCM. consumed is set to the bytes read past the 16 PCM fields.
ErrorCode ReadExtensibleSubFormat(File& file, int32_t formatSize, uint32_t& consumed) {
  consumed = 0;
  if (formatSize < static_cast<int32_t>(kExtensibleFormatFieldsSize)) return kNotPcm;
  uint8_t extension[kExtensionHeadSize + 16];
  if (file.Read(extension, sizeof extension) < sizeof extension) return kCantRead;
  consumed = sizeof extension;
  const uint8_t* guid = extension + kExtensionHeadSize;
  bool pcm = guid[0] == 0x01 && guid[1] == 0x00 &&
             std::memcmp(guid + 2, kPcmSubFormatTail, sizeof kPcmSubFormatTail) == 0;
  return pcm ? kOk : kNotPcm;
}

}  // namespace

ErrorCode ReadWavHeader(File& file, SampleHeader& header) {
  InitSampleHeader(header);
  FieldBuffer buffer;
  if (FillBuffer(file, buffer, kRiffPreambleSize) < kRiffPreambleSize) return kCantRead;
  if (!FieldMatches(buffer.bytes, 4, "RIFF")) return kNotRiffFile;
  if (!FieldMatches(buffer.bytes + 8, 4, "WAVE")) return kNotWaveFile;

  if (ErrorCode e = FindFormatChunk(file); e != kOk) return e;

  if (FillBuffer(file, buffer, kFormatFieldsSize) < kFormatFieldsSize) return kCantRead;
  int32_t formatSize = static_cast<int32_t>(GetLong(buffer));
  uint16_t formatCode = GetWord(buffer);
  uint16_t channels = GetWord(buffer);
  uint32_t rate = GetLong(buffer);
  GetLong(buffer);  // byte rate, derived
  GetWord(buffer);  // block alignment, derived
  uint16_t bits = GetWord(buffer);
  uint32_t extensionRead = 0;
  if (formatCode == kExtensibleFormatCode) {
    if (ErrorCode e = ReadExtensibleSubFormat(file, formatSize, extensionRead); e != kOk) {
      return e;
    }
  } else if (formatCode != kPcmFormatCode) {
    return kNotPcm;
  }
  header.channels = static_cast<uint8_t>(channels & 0xFF);
  header.rate = static_cast<int32_t>(rate);
  header.bits = static_cast<uint8_t>(bits & 0xFF);
  // The length divides by both; neither may be 0, and no sample is wider than 4 bytes.
  if (header.channels == 0 || header.bits == 0 || header.bits > kMaxWavBits) {
    return kIllegalFormat;
  }

  int64_t extra = int64_t{formatSize} - kPcmFormatFieldsSize - extensionRead;
  if (extra > 0 && !SkipBytes(file, static_cast<uint32_t>(extra))) return kCantRead;

  if (FillBuffer(file, buffer, kChunkHeadSize) < kChunkHeadSize) return kCantRead;
  if (!FieldMatches(buffer.bytes, 4, "data")) return kMissingData;
  buffer.position = 4;
  int32_t dataSize = static_cast<int32_t>(GetLong(buffer));

  header.length = dataSize / RawBytesPerSample(kTagWav, header.bits) / header.channels;
  header.loopStart = 0;
  header.loopEnd = static_cast<int32_t>(static_cast<uint32_t>(header.length) - 1);
  header.loopType = LoopOff;
  return kOk;
}

ErrorCode WriteWavHeader(File& file, const SampleHeader& header) {
  // The same bytes per sample as the codec writes, so the size matches the data.
  uint32_t dataSize =
      static_cast<uint32_t>(header.length) * RawBytesPerSample(kTagWav, header.bits);
  int64_t byteRate = int64_t{header.rate} * header.channels * header.bits / 8;
  uint16_t blockAlign = static_cast<uint16_t>((header.bits * header.channels + 7) / 8);
  char id[4];

  FieldBuffer buffer;
  ResetBuffer(buffer);
  ToFixedField("RIFF", id, 4);
  PutBytes(buffer, id, 4);
  PutLong(buffer, 36 + dataSize);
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
  ToFixedField("data", id, 4);
  PutBytes(buffer, id, 4);
  PutLong(buffer, dataSize);
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

}  // namespace kwm
