#include "formats/info_list.hpp"

#include "formats/sample_name.hpp"

namespace kwm {
namespace {

constexpr uint32_t kChunkHeadSize = 8;  // identifier and size
constexpr uint32_t kListTypeSize = 4;   // "INFO"
// Entries looked at for the name: an INFO list holds a handful, a damaged one may claim
// millions of empty ones.
constexpr int kMaxEntries = 64;

// The INAM entry's body: the name and its NUL, padded to an even count.
uint32_t NameEntryBody(std::string_view name) {
  const auto size = static_cast<uint32_t>(name.size() + 1);
  return size + (size & 1);
}

}  // namespace

uint32_t InfoListBytes(std::string_view name) {
  if (name.empty()) return 0;
  return kChunkHeadSize + kListTypeSize + kChunkHeadSize + NameEntryBody(name);
}

void PutInfoList(FieldBuffer& buffer, std::string_view name) {
  if (name.empty()) return;
  PutBytes(buffer, "LIST", 4);
  PutLong(buffer, InfoListBytes(name) - kChunkHeadSize);
  PutBytes(buffer, "INFO", 4);
  PutBytes(buffer, "INAM", 4);
  PutLong(buffer, static_cast<uint32_t>(name.size() + 1));
  PutBytes(buffer, name.data(), static_cast<uint16_t>(name.size()));
  for (uint32_t i = static_cast<uint32_t>(name.size()); i < NameEntryBody(name); ++i) {
    PutByte(buffer, 0);
  }
}

Text ReadInfoName(platform::File& file, const ChunkHead& list, int64_t fileSize) {
  const int64_t end = list.body + int64_t{list.size};
  if (end > fileSize || list.size < kListTypeSize) return {};
  uint8_t type[kListTypeSize];
  if (ReadChunkBody(file, list, type, sizeof type) < sizeof type) return {};
  if (!FieldMatches(type, sizeof type, "INFO")) return {};
  int64_t at = list.body + kListTypeSize;
  for (int n = 0; n < kMaxEntries && at + kChunkHeadSize <= end; ++n) {
    ChunkHead entry;
    if (!file.Seek(at) || NextChunk(file, false, entry) != ChunkRead::kChunk) return {};
    if (entry.body + int64_t{entry.size} > end) return {};
    if (ChunkIs(entry, "INAM")) return ReadChunkName(file, entry, end);
    at = entry.body + entry.size + (entry.size & 1);
  }
  return {};
}

}  // namespace kwm
