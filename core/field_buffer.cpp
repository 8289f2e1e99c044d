/*
 * Stages fixed-size header groups of up to 1024 bytes. To read, FillBuffer loads a group and
 * rewinds position, then the Get calls take little-endian fields one after another. To write,
 * start with ResetBuffer, append with the Put calls, then write the result with FlushBuffer. The
 * shared state is used and position. Put advances both together, so it needs a reset first, or
 * used no longer counts the bytes that were put.
 */
#include "core/field_buffer.hpp"

#include <cstring>

namespace kwm {


void ResetBuffer(FieldBuffer& buffer) {
  buffer.used = 0;
  buffer.position = 0;
}

uint16_t FillBuffer(File& file, FieldBuffer& buffer, uint16_t n) {
  if (n > kFieldBufferSize) n = kFieldBufferSize;
  buffer.used = static_cast<uint16_t>(file.Read(buffer.bytes, n));
  buffer.position = 0;
  return buffer.used;
}

uint16_t FlushBuffer(File& file, const FieldBuffer& buffer) {
  return static_cast<uint16_t>(file.Write(buffer.bytes, buffer.used));
}

uint8_t GetByte(FieldBuffer& buffer) {
  // A byte past used reads as 0, but position still advances. A truncated group therefore reads as
  // zeros while later fields keep their offsets.
  uint8_t value = buffer.position < buffer.used ? buffer.bytes[buffer.position] : 0;
  if (buffer.position < kFieldBufferSize) ++buffer.position;
  return value;
}

uint16_t GetWord(FieldBuffer& buffer) {
  uint16_t low = GetByte(buffer);
  // Low byte first: bytes 0x34 0x12 give 0x1234.
  return static_cast<uint16_t>(low | (GetByte(buffer) << 8));
}

uint32_t GetLong(FieldBuffer& buffer) {
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8)
    value |= static_cast<uint32_t>(GetByte(buffer)) << shift;
  return value;
}

void GetBytes(FieldBuffer& buffer, void* destination, uint16_t n) {
  auto* out = static_cast<uint8_t*>(destination);
  for (uint16_t i = 0; i < n; ++i) out[i] = GetByte(buffer);
}

void PutByte(FieldBuffer& buffer, uint8_t value) {
  // Once the buffer is full, further puts change neither the bytes nor used.
  if (buffer.position >= kFieldBufferSize) return;
  buffer.bytes[buffer.position++] = value;
  ++buffer.used;
}

void PutWord(FieldBuffer& buffer, uint16_t value) {
  PutByte(buffer, static_cast<uint8_t>(value & 0xFF));
  PutByte(buffer, static_cast<uint8_t>(value >> 8));
}

void PutLong(FieldBuffer& buffer, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) PutByte(buffer, static_cast<uint8_t>(value >> shift));
}

void PutBytes(FieldBuffer& buffer, const void* source, uint16_t n) {
  const auto* in = static_cast<const uint8_t*>(source);
  for (uint16_t i = 0; i < n; ++i) PutByte(buffer, in[i]);
}

bool ReadByte(File& file, uint8_t& value) {
  // Cleared first, so a failed read leaves 0.
  value = 0;
  return file.Read(&value, 1) == 1;
}

bool WriteByte(File& file, uint8_t value) {
  return file.Write(&value, 1) == 1;
}

uint32_t ReadLong(File& file) {
  uint8_t bytes[4] = {};
  // The count read is not checked, and bytes that did not arrive stay 0. If only 0x01 0x02 come,
  // the result is 0x0201.
  file.Read(bytes, 4);
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool FieldMatches(const void* bytes, size_t n, std::string_view literal) {
  // Only the literal's first n characters are compared. A shorter literal never matches, while a
  // longer one matches on its prefix.
  return literal.size() >= n && std::memcmp(bytes, literal.data(), n) == 0;
}

void ToFixedField(std::string_view text, void* destination, size_t n) {
  auto* out = static_cast<char*>(destination);
  size_t take = text.size() < n ? text.size() : n;
  std::memcpy(out, text.data(), take);
  // For example, "AB" in a 4-byte field becomes "AB" followed by two blanks.
  std::memset(out + take, ' ', n - take);
}

Text FromFixedField(const void* bytes, size_t n) {
  return Text(std::string_view(static_cast<const char*>(bytes), n));
}

}  // namespace kwm
