#pragma once
// The staging buffer of fixed header groups, little-endian fields, the single-byte
// file operations, and fixed-width text fields.
#include <cstdint>
#include <string_view>

#include "platform/file.hpp"
#include "core/text.hpp"

namespace kwm {

using platform::File;

inline constexpr uint16_t kFieldBufferSize = 1024;

struct FieldBuffer {
  uint16_t used = 0;
  uint16_t position = 0;  // index of the next byte to get or put, counted from 0
  uint8_t bytes[kFieldBufferSize] = {};
};

void ResetBuffer(FieldBuffer& buffer);
// Reads up to n bytes (at most the buffer's size) into the buffer; gives the count read.
uint16_t FillBuffer(File& file, FieldBuffer& buffer, uint16_t n);
// Writes the used bytes; gives the count written.
uint16_t FlushBuffer(File& file, const FieldBuffer& buffer);

// Getting past the bytes the buffer holds gives zeros; putting past its end is dropped.
uint8_t GetByte(FieldBuffer& buffer);
uint16_t GetWord(FieldBuffer& buffer);
uint32_t GetLong(FieldBuffer& buffer);
void GetBytes(FieldBuffer& buffer, void* destination, uint16_t n);
void PutByte(FieldBuffer& buffer, uint8_t value);
void PutWord(FieldBuffer& buffer, uint16_t value);
void PutLong(FieldBuffer& buffer, uint32_t value);
void PutBytes(FieldBuffer& buffer, const void* source, uint16_t n);

// False when no byte came (value then 0) or none was written.
bool ReadByte(File& file, uint8_t& value);
bool WriteByte(File& file, uint8_t value);
uint32_t ReadLong(File& file);

bool FieldMatches(const void* bytes, size_t n, std::string_view literal);
// Exactly n bytes: the text's first n characters, blank-padded.
void ToFixedField(std::string_view text, void* destination, size_t n);
Text FromFixedField(const void* bytes, size_t n);

}  // namespace kwm
