#include "sender/dump_name.hpp"

#include "app/file_names.hpp"
#include "formats/sample_name.hpp"

namespace kwm {

std::string DumpName(const SampleHeader& header, std::string_view sourceName,
                     bool numberedName) {
  // The name as a WAV or AIFF file written from the source holds it.
  const std::string_view name = ChunkNameOf(header.name);
  if (!name.empty()) return std::string(name);
  std::string_view stem = FileStem(sourceName);
  if (numberedName) {
    while (!stem.empty() && stem.front() >= '0' && stem.front() <= '9') stem.remove_prefix(1);
    while (!stem.empty() && stem.front() == ' ') stem.remove_prefix(1);
  }
  return std::string(stem);
}

}  // namespace kwm
