// SMP sample-editor files: a 116-byte header, 16-bit two's complement data and a 215-byte
// trailer holding the loops, markers, playback note, rate, SMPTE offset and cycle size.
#include <cstdint>
#include <cstring>

#include "core/codec.hpp"
#include "core/field_buffer.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"

namespace kwm {
namespace {

constexpr std::string_view kSmpMagic = "SOUND SAMPLE DATA ";
constexpr std::string_view kSmpVersion = "2.1 ";
constexpr size_t kNoteFieldSize = 60;
constexpr size_t kNameFieldSize = 30;
constexpr size_t kMarkerNameSize = 10;
constexpr int64_t kFirstLoopOffset = 2;  // within the trailer, after the reserved word

// SMP loop codes of the first loop.
constexpr uint8_t kSmpNoLoop = 0;
constexpr uint8_t kSmpForward = 1;
constexpr uint8_t kSmpAlternating = 2;

uint8_t LoopTypeFromSmpCode(uint8_t code) {
  switch (code) {
    case kSmpNoLoop:
      return LoopOff;
    case kSmpAlternating:
      return LoopAlternating;
    default:
      return LoopForward;
  }
}

// A loop type without an SMP code is written as forward, the reader's own fallback.
uint8_t SmpCodeFromLoopType(uint8_t loopType) {
  switch (loopType) {
    case LoopOff:
      return kSmpNoLoop;
    case LoopAlternating:
      return kSmpAlternating;
    default:
      return kSmpForward;
  }
}

// File offset of the trailer of a file of `length` samples, or -1 when it is not a
// position a 32-bit file offset can hold (a negative or absurd length).
int64_t TrailerOffset(int32_t length) {
  if (length < 0) return -1;
  int64_t offset = int64_t{kSmpHeaderSize} + 2 * int64_t{length};
  return offset <= INT32_MAX ? offset : -1;
}

// Reads exactly n bytes; false when the file ends first.
bool ReadExactly(File& file, void* destination, size_t n) {
  return file.Read(destination, n) == n;
}

DataLayout SmpLayout(const SampleHeader& header) {
  DataLayout layout = NarrowLayout(header.bits);
  layout.twosComplement = header.bits > 8;
  return layout;
}

void SettleSmpHeader(SampleHeader& header) {
  header.bits = 16;
}

ErrorCode ReadSmp(File& file, SampleHeader& header, SmpExtras& extras) {
  ErrorCode code = ReadSmpHeader(file, header, extras);
  header.midiNote = extras.playbackNote;
  return code;
}

ErrorCode WriteSmp(File& file, const SampleHeader& header, const SmpExtras&) {
  return WriteSmpHeader(file, header);
}

}  // namespace

const FormatDescriptor kSmpFormat = [] {
  FormatDescriptor f;
  f.tags[0] = "SMP";
  f.readable = true;
  f.writable = true;
  f.fixedHeader = true;
  f.readHeader = ReadSmp;
  f.writeHeader = WriteSmp;
  f.writeTrailer = WriteSmpTrailer;
  f.settleHeader = SettleSmpHeader;
  f.writeLoopInPlace = WriteSmpFirstLoop;
  f.layout = SmpLayout;
  f.maxBits = 16;
  f.holds.texts = true;
  f.holds.midiFields = false;
  f.holds.loop = true;
  f.keepsName = true;
  f.shows.texts = true;
  f.shows.loop = true;
  f.shows.smpExtras = true;
  return f;
}();

ErrorCode ReadSmpHeader(File& file, SampleHeader& header, SmpExtras& extras) {
  InitSampleHeader(header);
  char field[kNoteFieldSize];
  if (!ReadExactly(file, field, kSmpMagic.size())) return kCantRead;
  if (!FieldMatches(field, kSmpMagic.size(), kSmpMagic)) return kNotSmpFile;
  if (!ReadExactly(file, field, kSmpVersion.size())) return kCantRead;
  if (!FieldMatches(field, kSmpVersion.size(), kSmpVersion)) return kUnknownSmpVersion;
  if (!ReadExactly(file, field, kNoteFieldSize)) return kCantRead;
  header.note = FromFixedField(field, kNoteFieldSize);
  if (!ReadExactly(file, field, kNameFieldSize)) return kCantRead;
  header.name = FromFixedField(field, kNameFieldSize);

  FieldBuffer buffer;
  if (FillBuffer(file, buffer, 4) < 4) return kCantRead;
  const uint32_t length = GetLong(buffer);
  if (length > INT32_MAX) return kSourceTooLong;
  header.length = static_cast<int32_t>(length);

  // The trailer follows the data; a length pointing past the end fails on the read.
  int64_t trailer = TrailerOffset(header.length);
  if (trailer < 0 || !file.Seek(trailer)) return kCantRead;
  if (FillBuffer(file, buffer, kSmpTrailerSize) < kSmpTrailerSize) return kCantRead;
  extras.reserved = GetWord(buffer);
  header.loopStart = static_cast<int32_t>(GetLong(buffer));
  header.loopEnd = static_cast<int32_t>(GetLong(buffer));
  header.loopType = LoopTypeFromSmpCode(GetByte(buffer));
  extras.loopCount = GetWord(buffer);
  for (SmpLoop& loop : extras.loops) {
    loop.start = static_cast<int32_t>(GetLong(buffer));
    loop.end = static_cast<int32_t>(GetLong(buffer));
    loop.type = GetByte(buffer);
    loop.count = GetWord(buffer);
  }
  for (SmpMarker& marker : extras.markers) {
    GetBytes(buffer, marker.name, kMarkerNameSize);
    marker.position = static_cast<int32_t>(GetLong(buffer));
  }
  extras.playbackNote = GetByte(buffer);
  header.rate = static_cast<int32_t>(GetLong(buffer));
  extras.smpteOffset = static_cast<int32_t>(GetLong(buffer));
  extras.cycleSize = static_cast<int32_t>(GetLong(buffer));
  header.bits = 16;
  header.stored = SmpLayout(header);

  if (!file.Seek(kSmpHeaderSize)) return kCantRead;
  return kOk;
}

ErrorCode WriteSmpHeader(File& file, const SampleHeader& header) {
  FieldBuffer buffer;
  ResetBuffer(buffer);
  PutBytes(buffer, kSmpMagic.data(), static_cast<uint16_t>(kSmpMagic.size()));
  PutBytes(buffer, kSmpVersion.data(), static_cast<uint16_t>(kSmpVersion.size()));
  char field[kNoteFieldSize];
  ToFixedField(header.note, field, kNoteFieldSize);
  PutBytes(buffer, field, kNoteFieldSize);
  ToFixedField(header.name, field, kNameFieldSize);
  PutBytes(buffer, field, kNameFieldSize);
  PutLong(buffer, static_cast<uint32_t>(header.length));
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

ErrorCode WriteSmpTrailer(File& file, const SampleHeader& header, const SmpExtras& extras) {
  FieldBuffer buffer;
  ResetBuffer(buffer);
  PutWord(buffer, extras.reserved);
  PutLong(buffer, static_cast<uint32_t>(header.loopStart));
  PutLong(buffer, static_cast<uint32_t>(header.loopEnd));
  PutByte(buffer, SmpCodeFromLoopType(header.loopType));
  PutWord(buffer, extras.loopCount);
  for (const SmpLoop& loop : extras.loops) {
    PutLong(buffer, static_cast<uint32_t>(loop.start));
    PutLong(buffer, static_cast<uint32_t>(loop.end));
    PutByte(buffer, loop.type);
    PutWord(buffer, loop.count);
  }
  for (const SmpMarker& marker : extras.markers) {
    PutBytes(buffer, marker.name, kMarkerNameSize);
    PutLong(buffer, static_cast<uint32_t>(marker.position));
  }
  // A note known from the source (a WAV unity note, an AIFF base note) is the playback note.
  PutByte(buffer, MidiNoteOr(header, extras.playbackNote));
  PutLong(buffer, static_cast<uint32_t>(header.rate));
  PutLong(buffer, static_cast<uint32_t>(extras.smpteOffset));
  PutLong(buffer, static_cast<uint32_t>(extras.cycleSize));
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

ErrorCode WriteSmpFirstLoop(File& file, const SampleHeader& header) {
  int64_t trailer = TrailerOffset(header.length);
  if (trailer < 0 || !file.Seek(trailer + kFirstLoopOffset)) return kCantWrite;
  // Start, end and loop code lie next to each other in the trailer.
  FieldBuffer buffer;
  ResetBuffer(buffer);
  PutLong(buffer, static_cast<uint32_t>(header.loopStart));
  PutLong(buffer, static_cast<uint32_t>(header.loopEnd));
  PutByte(buffer, SmpCodeFromLoopType(header.loopType));
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

}  // namespace kwm
