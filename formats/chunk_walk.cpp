/*
 * Walks IFF and RIFF chunks: NextChunk reads the 8-byte head and records where the body starts.
 * ReadChunkBody seeks back there for fixed fields, and SkipChunk seeks past body and pad, so any
 * amount of a body may be read first.
 */
#include "formats/chunk_walk.hpp"

#include <cstring>

namespace kwm {

ChunkRead NextChunk(platform::File& file, bool bigEndian, ChunkHead& chunk) {
  uint8_t head[8];
  const size_t got = file.Read(head, sizeof head);
  if (got == 0) return ChunkRead::kEnd;
  if (got >= 4) std::memcpy(chunk.id, head, 4);
  if (got == 4) return ChunkRead::kIdOnly;
  if (got < sizeof head) return ChunkRead::kCut;
  chunk.size = bigEndian ? Be32(head + 4) : Le32(head + 4);
  chunk.body = file.Position();
  return ChunkRead::kChunk;
}

ChunkRead SkipChunk(platform::File& file, const ChunkHead& chunk, int64_t fileSize) {
  // A 5-byte body at offset 12 ends with its pad byte at 17, so the next chunk starts at 18.
  const int64_t next = chunk.body + int64_t{chunk.size} + (chunk.size & 1);
  if (next > fileSize) return ChunkRead::kCut;
  if (next == fileSize) return ChunkRead::kEnd;
  return file.Seek(next) ? ChunkRead::kChunk : ChunkRead::kCut;
}

size_t ReadChunkBody(platform::File& file, const ChunkHead& chunk, void* destination, size_t n) {
  if (n > chunk.size) n = chunk.size;
  if (!file.Seek(chunk.body)) return 0;
  return file.Read(destination, n);
}

}  // namespace kwm
