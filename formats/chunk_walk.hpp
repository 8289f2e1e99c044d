#pragma once
// The chunk walk shared by RIFF (WAV) and IFF (AIFF) files: an identifier, a 32-bit size
// in the file's byte order, the body and a pad byte after a body of odd size.
#include <cstdint>
#include <string_view>

#include "platform/file.hpp"

namespace kwm {

struct ChunkHead {
  char id[4] = {};
  uint32_t size = 0;
  int64_t body = 0;  // file position of the first byte of the body
};

inline bool ChunkIs(const ChunkHead& chunk, std::string_view id) {
  return id.size() == 4 && std::string_view(chunk.id, 4) == id;
}

enum class ChunkRead : uint8_t { kChunk, kEnd, kIdOnly, kCut };

// Reads the next chunk head at the file's position: kEnd when the file ends before it,
// kIdOnly when it ends right after the identifier (set in chunk), kCut when it ends
// inside it.
ChunkRead NextChunk(platform::File& file, bool bigEndian, ChunkHead& chunk);
// Moves to the chunk after this one: kChunk; kEnd when this one ends the file, kCut when
// it claims more bytes than the file holds (or lacks its pad byte at the end).
ChunkRead SkipChunk(platform::File& file, const ChunkHead& chunk, int64_t fileSize);
// Reads up to n bytes of the chunk's body from its start (fewer when the body is
// shorter); gives the count read.
size_t ReadChunkBody(platform::File& file, const ChunkHead& chunk, void* destination, size_t n);

// Fixed-width integers of a chunk body.
inline uint32_t Le16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
inline uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
inline uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

}  // namespace kwm
