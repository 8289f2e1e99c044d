#include "sender/dump_name.hpp"

#include "app/file_names.hpp"
#include "formats/sample_name.hpp"

namespace kwm {

std::string DumpName(const SampleHeader& header, std::string_view sourceName) {
  // The name as a WAV or AIFF file written from the source holds it.
  const std::string_view name = ChunkNameOf(header.name);
  return std::string(name.empty() ? FileStem(sourceName) : name);
}

}  // namespace kwm
