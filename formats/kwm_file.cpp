// The toolkit's own KWM file: magic, name up to its 0x1A end mark, version, counted note
// and a fixed group of 23 bytes, then the raw sample data. Version 1 stores samples in 1
// or 2 bytes (the top 16 bits of wider ones); version 2, written for samples of more
// than 16 bits only, stores them in 3 (17 to 24 bits) or 4 bytes, so that every bit is
// kept while every version 1 file reads as before.
#include "core/codec.hpp"
#include "core/field_buffer.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"

namespace kwm {
namespace {

constexpr uint8_t kNameEnd = 0x1A;
constexpr uint8_t kNarrowVersion = 1;
constexpr uint8_t kWideVersion = 2;
constexpr uint16_t kFixedGroupSize = 23;

DataLayout KwmLayout(const SampleHeader& header) {
  DataLayout layout = NarrowLayout(header.bits);  // offset binary
  const bool wide = header.version >= kWideVersion && header.bits > 16;
  if (wide) layout.bytes = ContainerBytes(header.bits);
  return layout;
}

int64_t KwmHeaderSize(const SampleHeader& header) {
  // "KWM:", the name, its end mark, version, note length, the note, 23 fixed bytes.
  return 30 + static_cast<int64_t>(header.name.size()) + static_cast<int64_t>(header.note.size());
}

void SettleKwmHeader(SampleHeader& header) {
  header.version = header.bits > 16 ? kWideVersion : kNarrowVersion;
}

ErrorCode ReadKwm(File& file, SampleHeader& header, SmpExtras& extras) {
  InitSmpExtras(extras, header);
  return ReadKwmHeader(file, header);
}

ErrorCode WriteKwm(File& file, const SampleHeader& header, const SmpExtras&) {
  return WriteKwmHeader(file, header);
}

}  // namespace

const FormatDescriptor kKwmFormat = [] {
  FormatDescriptor f;
  f.tags[0] = "KWM";
  f.readable = true;
  f.writable = true;
  f.fixedHeader = true;
  f.readHeader = ReadKwm;
  f.writeHeader = WriteKwm;
  f.settleHeader = SettleKwmHeader;
  f.headerSize = KwmHeaderSize;
  f.layout = KwmLayout;
  f.holds.texts = true;
  f.holds.midiFields = true;
  f.holds.loop = true;
  f.keepsName = true;
  f.shows.version = true;
  f.shows.texts = true;
  f.shows.midiFields = true;
  f.shows.loop = true;
  return f;
}();

ErrorCode ReadKwmHeader(File& file, SampleHeader& header) {
  InitSampleHeader(header);
  char magic[4];
  if (file.Read(magic, sizeof magic) < sizeof magic) return kCantRead;
  if (!FieldMatches(magic, sizeof magic, "KWM:")) return kNotKwmFile;

  // Every pass takes one byte, so the loop ends at the end mark or the end of the file.
  header.name.Clear();
  for (;;) {
    uint8_t c = 0;
    if (!ReadByte(file, c)) return kCantRead;
    if (c == kNameEnd) break;
    header.name.Append(static_cast<char>(c));  // beyond 255 characters: dropped
  }

  if (!ReadByte(file, header.version)) return kCantRead;
  if (header.version != kNarrowVersion && header.version != kWideVersion) {
    return kUnknownKwmVersion;
  }

  uint8_t noteLength = 0;
  if (!ReadByte(file, noteLength)) return kCantRead;
  char note[kMaxTextLength];
  for (uint8_t i = 0; i < noteLength; ++i) {
    uint8_t c = 0;
    if (!ReadByte(file, c)) return kCantRead;
    note[i] = static_cast<char>(c);
  }
  header.note.Assign(std::string_view(note, noteLength));

  FieldBuffer buffer;
  if (FillBuffer(file, buffer, kFixedGroupSize) < kFixedGroupSize) return kCantRead;
  header.reserved = GetByte(buffer);
  header.channel = GetByte(buffer);
  header.number = GetWord(buffer);
  header.bits = GetByte(buffer);
  header.rate = static_cast<int32_t>(GetLong(buffer));
  const uint32_t length = GetLong(buffer);
  header.length = static_cast<int32_t>(length);
  header.loopStart = static_cast<int32_t>(GetLong(buffer));
  header.loopEnd = static_cast<int32_t>(GetLong(buffer));
  header.loopType = GetByte(buffer);
  header.channels = GetByte(buffer);
  // A wide file's samples are 3 or 4 bytes, and no format writes more than 32 bits: a
  // wider header has no layout to copy into.
  if (header.bits > 32) return kIllegalFormat;
  if (length > INT32_MAX) return kSourceTooLong;
  header.stored = KwmLayout(header);
  // Several channels lie interleaved; a count of 0 reads as one.
  header.stored.channels = header.channels == 0 ? 1 : header.channels;
  return kOk;
}

ErrorCode WriteKwmHeader(File& file, const SampleHeader& header) {
  FieldBuffer buffer;
  ResetBuffer(buffer);
  char magic[4];
  ToFixedField("KWM:", magic, sizeof magic);
  PutBytes(buffer, magic, sizeof magic);
  PutBytes(buffer, header.name.data(), static_cast<uint16_t>(header.name.size()));
  PutByte(buffer, kNameEnd);
  PutByte(buffer, header.version);
  PutByte(buffer, static_cast<uint8_t>(header.note.size()));
  PutBytes(buffer, header.note.data(), static_cast<uint16_t>(header.note.size()));
  PutByte(buffer, header.reserved);
  PutByte(buffer, header.channel);
  PutWord(buffer, header.number);
  PutByte(buffer, header.bits);
  PutLong(buffer, static_cast<uint32_t>(header.rate));
  PutLong(buffer, static_cast<uint32_t>(header.length));
  PutLong(buffer, static_cast<uint32_t>(header.loopStart));
  PutLong(buffer, static_cast<uint32_t>(header.loopEnd));
  PutByte(buffer, header.loopType);
  PutByte(buffer, header.channels);
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

}  // namespace kwm
