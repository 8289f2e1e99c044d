// AIFF and AIFF-C files: the chunks walked in any order (COMM, SSND, MARK, INST and NAME
// are used), big-endian PCM of 1 to 32 bits, the AIFF-C encodings NONE, twos, sowt, fl32
// and fl64; written as plain AIFF with the name in NAME and the sustain loop in INST and
// MARK when the sample has them. Marker positions lie between frames: a loop's end
// marker is one past its last frame.
#include <bit>
#include <cmath>
#include <cstdint>

#include "formats/chunk_walk.hpp"
#include "core/codec.hpp"
#include "core/field_buffer.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"
#include "formats/sample_name.hpp"

namespace kwm {
namespace {

// Channels take 2 bytes, frames 4, bits 2 and the extended rate 10, which makes 18.
constexpr uint16_t kFormPreambleSize = 12;  // "FORM", size, "AIFF" or "AIFC"
constexpr uint32_t kCommSize = 18;
// Any compression name after the four-byte type in an AIFF-C COMM is not read.
constexpr uint32_t kCommCompressedSize = 22;  // with the compression type
// Six bytes of notes and velocities, a 2-byte gain, then two loops (play mode, begin marker, end
// marker) of 6 bytes each: 20.
constexpr uint32_t kInstSize = 20;
constexpr uint32_t kMarkerSize = 8;  // id, position, empty name and its pad byte
// A 2-byte marker count and the two loop markers make 18 bytes.
constexpr uint32_t kMarkSize = 2 + 2 * kMarkerSize;
constexpr uint32_t kSoundFieldsSize = 8;  // offset, block size
constexpr uint8_t kMaxAiffBits = 32;
constexpr uint16_t kForward = 1;
constexpr uint16_t kForwardBackward = 2;
constexpr uint16_t kLoopStartMarker = 1;
constexpr uint16_t kLoopEndMarker = 2;
constexpr uint16_t kMaxMarkers = 64;  // markers looked at for the sustain loop

// The 80-bit extended float of a rate, rounded to a whole number of hertz; 0 for values
// that are not a positive rate a 32-bit number holds.
int32_t RateFromExtended(const uint8_t* p) {
  // The exponent has a bias of 16383 and the 64-bit mantissa keeps its integer bit, so the value
  // is mantissa × 2^(exponent − 63). For 44100 Hz the exponent bytes are 400E (15) and the
  // mantissa is AC44 followed by six zero bytes; ldexp then gives 0xAC44 = 44100.
  const int exponent = static_cast<int>(Be16(p) & 0x7FFF) - 16383;
  const uint64_t mantissa = uint64_t{Be32(p + 2)} << 32 | Be32(p + 6);
  // An exponent of −1 still lets 0.5 round up to 1 Hz, and 30 keeps the value below 2^31 before
  // rounding.
  if ((p[0] & 0x80) != 0 || mantissa == 0 || exponent < -1 || exponent > 30) return 0;
  const double rounded = std::floor(std::ldexp(static_cast<double>(mantissa), exponent - 63) + 0.5);
  // A value just under 2^31 can round up to 2^31, which does not fit and gives 0.
  return rounded <= INT32_MAX ? static_cast<int32_t>(rounded) : 0;
}

void PutExtended(FieldBuffer& buffer, int32_t rate) {
  // A rate of 0 or below is written as ten zero bytes.
  uint16_t exponent = 0;
  uint64_t mantissa = 0;
  if (rate > 0) {
    // top is the index of the highest set bit, and the shift moves that bit to bit 63 as the
    // explicit integer bit. This is exact for any whole rate. For 44100, top is 15, the exponent
    // is 16398 (400E) and the mantissa is 0xAC44 << 48.
    const int top = std::bit_width(static_cast<uint32_t>(rate)) - 1;
    exponent = static_cast<uint16_t>(16383 + top);
    mantissa = uint64_t{static_cast<uint32_t>(rate)} << (63 - top);
  }
  PutByte(buffer, static_cast<uint8_t>(exponent >> 8));
  PutByte(buffer, static_cast<uint8_t>(exponent & 0xFF));
  for (int shift = 56; shift >= 0; shift -= 8) {
    PutByte(buffer, static_cast<uint8_t>(mantissa >> shift));
  }
}

void PutBigWord(FieldBuffer& buffer, uint16_t value) {
  PutByte(buffer, static_cast<uint8_t>(value >> 8));
  PutByte(buffer, static_cast<uint8_t>(value & 0xFF));
}

void PutBigLong(FieldBuffer& buffer, uint32_t value) {
  PutBigWord(buffer, static_cast<uint16_t>(value >> 16));
  PutBigWord(buffer, static_cast<uint16_t>(value & 0xFFFF));
}

// This writes exactly four bytes, and each call in this file passes a four-letter literal.
void PutId(FieldBuffer& buffer, std::string_view id) {
  PutBytes(buffer, id.data(), 4);
}

struct Comm {
  uint16_t channels = 0;
  uint32_t frames = 0;
  uint16_t bits = 0;
  int32_t rate = 0;
  // Plain AIFF has no compression type, so this default makes it read as uncompressed.
  char compression[4] = {'N', 'O', 'N', 'E'};
};

// The INST chunk's sustain loop: its play mode and the ids of the two markers that bound it.
struct SustainLoop {
  uint16_t playMode = 0;
  uint16_t beginMarker = 0;
  uint16_t endMarker = 0;
};

// The comparison is case-sensitive, which is why TakeLayout tests both fl32 and FL32.
bool CompressionIs(const Comm& comm, std::string_view id) {
  return std::string_view(comm.compression, 4) == id;
}

// Fields are read from the body's start: channels at 0, frames at 2, bits at 6, the extended rate
// at 8 and, for AIFF-C, the type at 18.
ErrorCode ReadComm(File& file, const ChunkHead& chunk, bool compressed, Comm& comm) {
  uint8_t fields[kCommCompressedSize];
  const size_t want = compressed ? kCommCompressedSize : kCommSize;
  if (ReadChunkBody(file, chunk, fields, want) < want) {
    // A chunk too small for the fields is a format error, while a body cut off by the end of the
    // file is a read error.
    return chunk.size < want ? kIllegalFormat : kCantRead;
  }
  comm.channels = static_cast<uint16_t>(Be16(fields));
  comm.frames = Be32(fields + 2);
  comm.bits = static_cast<uint16_t>(Be16(fields + 6));
  comm.rate = RateFromExtended(fields + 8);
  if (compressed) {
    for (int i = 0; i < 4; ++i) comm.compression[i] = static_cast<char>(fields[18 + i]);
  }
  return kOk;
}

// The position of a marker in a MARK chunk, or -1.
int64_t MarkerPosition(File& file, const ChunkHead& chunk, uint16_t id) {
  uint8_t count[2];
  if (ReadChunkBody(file, chunk, count, 2) < 2) return -1;
  int64_t left = int64_t{chunk.size} - 2;
  const uint16_t markers = static_cast<uint16_t>(Be16(count));
  for (uint16_t m = 0; m < markers && m < kMaxMarkers && left >= 7; ++m) {
    uint8_t fields[7];  // id, position, name length
    if (file.Read(fields, sizeof fields) < sizeof fields) return -1;
    // A name is a count byte and its text, padded so that together they are even. A length of 0
    // leaves 1 byte after the count (the pad); a length of 3 leaves 3.
    const uint32_t nameBytes = fields[6] + ((fields[6] + 1) & 1);  // padded to an even count
    // The position is read as an unsigned 32-bit value, so a found marker is never −1.
    if (Be16(fields) == id) return Be32(fields + 2);
    left -= 7 + int64_t{nameBytes};
    // A name that runs past the body, or a failed seek, ends the search.
    if (left < 0 || !file.Seek(file.Position() + nameBytes)) return -1;
  }
  return -1;
}

ErrorCode TakeLayout(const Comm& comm, bool compressed, SampleHeader& header) {
  // The stored layout holds the channel count in 8 bits, so 1 to 255 are accepted.
  if (comm.channels == 0 || comm.channels > 255 || comm.bits == 0) return kIllegalFormat;
  DataLayout& layout = header.stored;
  layout.channels = static_cast<uint8_t>(comm.channels);
  layout.bigEndian = true;
  layout.twosComplement = true;
  // Plain AIFF carries no type, so only an AIFF-C file can hold floats.
  const bool floatData = compressed && (CompressionIs(comm, "fl32") || CompressionIs(comm, "FL32") ||
                                        CompressionIs(comm, "fl64") || CompressionIs(comm, "FL64"));
  if (floatData) {
    layout.isFloat = true;
    // fl32 and FL32 have '3' as their third character and get 4 bytes; fl64 and FL64 get 8.
    layout.bytes = comm.compression[2] == '3' ? 4 : 8;
    header.bits = kFloatIntegerBits;
  } else {
    if (compressed && !CompressionIs(comm, "NONE") && !CompressionIs(comm, "twos") &&
        !CompressionIs(comm, "sowt")) {
      return kUnknownCompression;
    }
    if (comm.bits > kMaxAiffBits) return kIllegalFormat;
    // sowt is the little-endian form; NONE and twos stay big-endian.
    layout.bigEndian = !(compressed && CompressionIs(comm, "sowt"));
    layout.bytes = ContainerBytes(static_cast<uint8_t>(comm.bits));
    header.bits = static_cast<uint8_t>(comm.bits);
  }
  layout.bits = header.bits;
  header.channels = layout.channels;
  header.rate = comm.rate;
  // The COMM frame count is unsigned 32-bit, but the header's length is a signed 32-bit value.
  if (comm.frames > INT32_MAX) return kSourceTooLong;
  header.length = static_cast<int32_t>(comm.frames);
  return kOk;
}

// The written layout comes from the header alone: whole bytes for the bits, rounded up (12 bits
// take 2 bytes, 24 take 3), big-endian two's complement.
DataLayout AiffLayout(const SampleHeader& header) {
  DataLayout layout;
  layout.bits = header.bits;
  layout.bytes = static_cast<uint8_t>((header.bits + 7) / 8);
  layout.bigEndian = true;
  layout.twosComplement = true;
  return layout;
}

// For example, 1000 frames of 24-bit stereo give 1000 × 3 × 2 = 6000 bytes; the 64-bit product
// cannot overflow here.
int64_t DataSize(const SampleHeader& header) {
  return int64_t{header.length} * AiffLayout(header).bytes * header.channels;
}

// The NAME chunk: the text alone (no count, no NUL) and the pad byte of an odd size.
uint32_t NameChunkBytes(std::string_view name) {
  if (name.empty()) return 0;
  // An 8-byte head plus the text and its pad byte: a 5-character name takes 14 bytes.
  return 8 + static_cast<uint32_t>(name.size() + (name.size() & 1));
}

void PutNameChunk(FieldBuffer& buffer, std::string_view name) {
  if (name.empty()) return;
  PutId(buffer, "NAME");
  PutBigLong(buffer, static_cast<uint32_t>(name.size()));
  PutBytes(buffer, name.data(), static_cast<uint16_t>(name.size()));
  if (name.size() & 1) PutByte(buffer, 0);
}

// This writes everything before the samples: the FORM head, COMM, the optional NAME, MARK and
// INST, and the SSND head with its two fields. The sample data follow it, and WriteAiffTrailer
// adds the pad byte.
ErrorCode WriteAiff(File& file, const SampleHeader& header, const SmpExtras&) {
  const bool loop = IsLooped(header);
  const int64_t dataSize = DataSize(header);
  const std::string_view name = ChunkNameOf(header.name);
  // MARK with its head (8 + 18) and INST with its head (8 + 20) make 54 bytes.
  const uint32_t loopChunks = loop ? 8 + kMarkSize + 8 + kInstSize : 0;
  // The FORM and SSND sizes are 32 bits.
  const int64_t formSize = 4 + 8 + kCommSize + int64_t{NameChunkBytes(name)} + loopChunks + 8 +
                           kSoundFieldsSize + dataSize + (dataSize & 1);
  // The FORM size counts everything after its own 8-byte head. With no name, no loop and 6000 data
  // bytes it is 4 + 26 + 16 + 6000 = 6046.
  if (formSize > UINT32_MAX) return kDestinationTooLong;
  FieldBuffer buffer;
  ResetBuffer(buffer);
  PutId(buffer, "FORM");
  PutBigLong(buffer, static_cast<uint32_t>(formSize));
  PutId(buffer, "AIFF");
  PutId(buffer, "COMM");
  PutBigLong(buffer, kCommSize);
  PutBigWord(buffer, header.channels);
  PutBigLong(buffer, static_cast<uint32_t>(header.length));
  PutBigWord(buffer, header.bits);
  PutExtended(buffer, header.rate);
  PutNameChunk(buffer, name);
  if (loop) {
    PutId(buffer, "MARK");
    PutBigLong(buffer, kMarkSize);
    PutBigWord(buffer, 2);
    PutBigWord(buffer, kLoopStartMarker);
    PutBigLong(buffer, static_cast<uint32_t>(header.loopStart));
    PutBigWord(buffer, 0);  // empty name and its pad byte
    PutBigWord(buffer, kLoopEndMarker);
    // The end marker lies one past the last loop frame: frames 100 to 199 give markers 100 and
    // 200, and the reader subtracts the 1 again.
    PutBigLong(buffer, static_cast<uint32_t>(header.loopEnd) + 1);
    PutBigWord(buffer, 0);
    PutId(buffer, "INST");
    PutBigLong(buffer, kInstSize);
    PutByte(buffer, MidiNoteOr(header, kDefaultMidiNote));  // base note
    PutByte(buffer, 0);    // detune
    PutByte(buffer, 0);    // low note
    PutByte(buffer, 127);  // high note
    PutByte(buffer, 1);    // low velocity
    PutByte(buffer, 127);  // high velocity
    PutBigWord(buffer, 0);  // gain
    // Play mode 2 is used for an alternating loop and 1 for any other loop type.
    PutBigWord(buffer, header.loopType == LoopAlternating ? kForwardBackward : kForward);
    PutBigWord(buffer, kLoopStartMarker);
    PutBigWord(buffer, kLoopEndMarker);
    // The release loop's play mode, begin marker and end marker are all 0.
    PutBigWord(buffer, 0);  // release loop: none
    PutBigWord(buffer, 0);
    PutBigWord(buffer, 0);
  }
  PutId(buffer, "SSND");
  // The SSND size leaves out the pad byte of odd data, but formSize counted it.
  PutBigLong(buffer, static_cast<uint32_t>(kSoundFieldsSize + dataSize));
  PutBigLong(buffer, 0);  // offset
  PutBigLong(buffer, 0);  // block size
  // The whole header goes out in one write, and a write shorter than the buffer is an error.
  return FlushBuffer(file, buffer) == buffer.used ? kOk : kCantWrite;
}

ErrorCode WriteAiffTrailer(File& file, const SampleHeader& header, const SmpExtras&) {
  // An odd data size needs one pad byte so the SSND chunk ends on an even offset, matching the
  // FORM size.
  if ((DataSize(header) & 1) == 0) return kOk;
  const uint8_t pad = 0;
  return file.Write(&pad, 1) == 1 ? kOk : kCantWrite;
}

ErrorCode ReadAiff(File& file, SampleHeader& header, SmpExtras& extras) {
  InitSmpExtras(extras, header);
  return ReadAiffHeader(file, header);
}

}  // namespace

// AIFC is read but never written, because WriteAiff always writes a plain AIFF form. Of the
// header's optional fields only the loop and the name are held; texts and MIDI fields are not.
const FormatDescriptor kAiffFormat = [] {
  FormatDescriptor f;
  f.tags[0] = "AIF";
  f.tags[1] = "AIFF";
  f.tags[2] = "AIFC";
  f.readOnlyTag = "AIFC";
  f.readable = true;
  f.writable = true;
  f.readHeader = ReadAiff;
  f.writeHeader = WriteAiff;
  f.writeTrailer = WriteAiffTrailer;
  f.layout = AiffLayout;
  f.holds.texts = false;
  f.holds.midiFields = false;
  f.holds.loop = true;
  f.keepsName = true;
  f.shows.name = true;
  f.shows.channels = true;
  return f;
}();

// The chunks are walked in file order. The first COMM, SSND and NAME count, and for MARK and INST
// the last one wins. MARK is only remembered during the walk and read at the end, because the INST
// that names its markers may come after it. On success the file is left at the first sample.
ErrorCode ReadAiffHeader(File& file, SampleHeader& header) {
  InitSampleHeader(header);
  uint8_t preamble[kFormPreambleSize];
  if (file.Read(preamble, sizeof preamble) < sizeof preamble) return kCantRead;
  if (!FieldMatches(preamble, 4, "FORM")) return kNotAiffFile;
  // An AIFC form makes COMM carry a compression type.
  const bool compressed = FieldMatches(preamble + 8, 4, "AIFC");
  if (!compressed && !FieldMatches(preamble + 8, 4, "AIFF")) return kNotAiffFile;

  const int64_t fileSize = file.Size();
  Comm comm;
  bool commSeen = false;
  int64_t dataStart = -1;
  ChunkHead marks;
  bool marksSeen = false;
  SustainLoop sustain;
  ChunkHead chunk;
  for (;;) {
    const ChunkRead next = NextChunk(file, true, chunk);
    if (next == ChunkRead::kEnd) break;
    // A head cut short, even one cut after a whole identifier, is a read error.
    if (next != ChunkRead::kChunk) return kCantRead;
    if (ChunkIs(chunk, "COMM") && !commSeen) {
      if (ErrorCode e = ReadComm(file, chunk, compressed, comm); e != kOk) return e;
      commSeen = true;
    } else if (ChunkIs(chunk, "SSND") && dataStart < 0) {
      uint8_t fields[kSoundFieldsSize];
      if (ReadChunkBody(file, chunk, fields, sizeof fields) < sizeof fields) return kCantRead;
      // The SSND offset field skips that many bytes of the body before the first sample.
      dataStart = chunk.body + kSoundFieldsSize + Be32(fields);
    } else if (ChunkIs(chunk, "NAME") && header.name.empty()) {
      header.name = ReadChunkName(file, chunk, fileSize);
    } else if (ChunkIs(chunk, "MARK")) {
      marks = chunk;
      marksSeen = true;
    } else if (ChunkIs(chunk, "INST")) {
      uint8_t fields[kInstSize];
      if (ReadChunkBody(file, chunk, fields, sizeof fields) == sizeof fields) {
        // A base note above 127 is left out, but the sustain loop is still taken.
        if (fields[0] <= 127) header.midiNote = fields[0];
        // The sustain loop sits at bytes 8 to 13: play mode, begin marker, end marker.
        sustain = {static_cast<uint16_t>(Be16(fields + 8)), static_cast<uint16_t>(Be16(fields + 10)),
                   static_cast<uint16_t>(Be16(fields + 12))};
      }
    }
    // The skip starts from the chunk's head, so it does not matter how much of the body was read.
    const ChunkRead after = SkipChunk(file, chunk, fileSize);
    if (after == ChunkRead::kEnd) break;
    if (after == ChunkRead::kCut) {
      // A file cut after both COMM and SSND were seen still gives a header; a cut before either is
      // a read error.
      if (!commSeen || dataStart < 0) return kCantRead;
      break;
    }
  }
  if (!commSeen) return kMissingComm;
  // Layout errors are reported before a missing SSND.
  if (ErrorCode e = TakeLayout(comm, compressed, header); e != kOk) return e;
  if (dataStart < 0) return kMissingSound;

  // Without a usable sustain loop, the loop stays off and spans the whole sample.
  header.loopType = LoopOff;
  header.loopStart = 0;
  header.loopEnd = LastSampleOf(header.length);
  // Play mode 0 (no loop), or any other unknown mode, leaves the loop off.
  if (marksSeen && (sustain.playMode == kForward || sustain.playMode == kForwardBackward)) {
    const int64_t begin = MarkerPosition(file, marks, sustain.beginMarker);
    const int64_t end = MarkerPosition(file, marks, sustain.endMarker);
    // Marker positions are 32-bit; a loop beyond the 31 bits of the header's fields is none.
    if (begin >= 0 && end > begin && end <= INT32_MAX) {
      header.loopStart = static_cast<int32_t>(begin);
      header.loopEnd = static_cast<int32_t>(end - 1);
      header.loopType = sustain.playMode == kForward ? LoopForward : LoopAlternating;
    }
  }
  // The block reader starts reading from this position.
  if (!file.Seek(dataStart)) return kCantRead;
  return kOk;
}

}  // namespace kwm
