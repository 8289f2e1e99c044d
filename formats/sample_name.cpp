/*
 * Turns a header's name into the text a name chunk holds, trimmed for writing, and reads a chunk
 * body's text back up to its first NUL, at most a buffer's length.
 */
#include "formats/sample_name.hpp"

#include <cstring>

namespace kwm {

std::string_view ChunkNameOf(const Text& name) {
  std::string_view text = name.view();
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

Text ReadChunkName(platform::File& file, const ChunkHead& chunk, int64_t fileSize) {
  // A size that would carry the body past the file's end gives an empty name without reading.
  if (chunk.body + int64_t{chunk.size} > fileSize) return {};
  char bytes[kMaxTextLength];
  const size_t got = ReadChunkBody(file, chunk, bytes, sizeof bytes);
  const void* end = std::memchr(bytes, '\0', got);
  return Text(std::string_view(bytes, end != nullptr ? static_cast<const char*>(end) - bytes : got));
}

}  // namespace kwm
