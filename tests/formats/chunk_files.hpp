#pragma once
// Hand-made RIFF (WAV) and IFF (AIFF) files for the format tests: chunks of the given
// bodies with their pad bytes, the common chunks, and what a reader makes of a file.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "core/codec.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "tests/support/format_fixture.hpp"

namespace kwm::test {

inline void AppendBig16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v & 0xFF));
}

inline void AppendBig32(Bytes& b, uint32_t v) {
  AppendBig16(b, static_cast<uint16_t>(v >> 16));
  AppendBig16(b, static_cast<uint16_t>(v & 0xFFFF));
}

// A RIFF WAVE file of the chunks (each an identifier, its size and its body).
inline Bytes Riff(std::initializer_list<Bytes> chunks) {
  Bytes b;
  Append(b, "RIFF");
  AppendLong(b, 0);
  Append(b, "WAVE");
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  PutLongAt(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}

inline Bytes LeChunk(std::string_view id, const Bytes& body) {
  Bytes b;
  Append(b, id);
  AppendLong(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}

inline Bytes Fmt(uint16_t code, uint16_t channels, uint16_t bits, uint16_t validBits = 0,
                 uint16_t subFormat = 0) {
  Bytes b;
  AppendWord(b, code);
  AppendWord(b, channels);
  AppendLong(b, 44100);
  AppendLong(b, 44100u * channels * bits / 8);
  AppendWord(b, static_cast<uint16_t>(channels * bits / 8));
  AppendWord(b, bits);
  if (code == 0xFFFE) {
    AppendWord(b, 22);
    AppendWord(b, validBits);
    AppendLong(b, 0);
    AppendWord(b, subFormat);
    for (unsigned char c :
         {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
      b.push_back(c);
    }
  }
  return LeChunk("fmt ", b);
}

inline Bytes Words16(std::initializer_list<int16_t> values) {
  Bytes b;
  for (int16_t v : values) AppendWord(b, static_cast<uint16_t>(v));
  return b;
}

// A header read with the reader of the tag, and its samples as signed values of the
// header's width, as the copy loop reads them (channel `take` of several).
struct Decoded {
  ErrorCode code = kOk;
  SampleHeader header;
  std::vector<int64_t> samples;
};

inline Decoded Decode(const Bytes& bytes, std::string_view tag, uint8_t take = 1) {
  Decoded d;
  ScratchFile scratch;
  File file = scratch.Holding(bytes);
  SmpExtras extras;
  d.code = FindFormat(tag)->readHeader(file, d.header, extras);
  if (d.code != kOk) return d;
  d.header.stored.take = take;
  const DataLayout& layout = d.header.stored;
  auto block = std::make_unique<SampleBlock>();
  // Through the format's own block reader, as the copy loop reads.
  const auto n = static_cast<uint16_t>(d.header.length);
  FileSource source(file, d.header, n);
  d.code = source.Read(*block, n);
  const uint8_t bits = d.header.bits;
  for (uint16_t i = 0; i < block->count; ++i) {
    uint32_t v = uint32_t{block->words[i]} << 16 | LowBits(*block, i);
    if (!layout.twosComplement) v ^= 0x80000000u;
    d.samples.push_back(static_cast<int32_t>(v) >> (32 - bits));
  }
  return d;
}

inline Bytes BeChunk(std::string_view id, const Bytes& body) {
  Bytes b;
  Append(b, id);
  AppendBig32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}

// An IFF FORM file of the type (AIFF, AIFC) and the chunks.
inline Bytes Form(std::string_view type, std::initializer_list<Bytes> chunks) {
  Bytes b;
  Append(b, "FORM");
  AppendBig32(b, 0);
  Append(b, type);
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  const uint32_t size = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(size >> (24 - 8 * i));
  return b;
}

// 44100 Hz as an 80-bit extended float.
inline const Bytes kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

inline Bytes Comm(uint16_t channels, uint32_t frames, uint16_t bits,
                  std::string_view compression = {}) {
  Bytes b;
  AppendBig16(b, channels);
  AppendBig32(b, frames);
  AppendBig16(b, bits);
  b.insert(b.end(), kRate44100.begin(), kRate44100.end());
  if (!compression.empty()) {
    Append(b, compression);
    b.push_back(0);  // empty name
    b.push_back(0);
  }
  return BeChunk("COMM", b);
}

inline Bytes Ssnd(uint32_t offset, const Bytes& data) {
  Bytes b;
  AppendBig32(b, offset);
  AppendBig32(b, 0);
  b.insert(b.end(), offset, 0xEE);
  b.insert(b.end(), data.begin(), data.end());
  return BeChunk("SSND", b);
}

}  // namespace kwm::test
