#pragma once
// The sample name as a chunk of its own holds it (the WAV INFO list's INAM, the AIFF NAME
// chunk): text of the chunk's length, without the padding of a fixed-width field.
#include <cstdint>
#include <string_view>

#include "core/text.hpp"
#include "formats/chunk_walk.hpp"

namespace kwm {

// What a name chunk holds of the header's name: the text before its first NUL, without
// the blanks at its end (an SMP name field pads with them); empty: no chunk is written.
std::string_view ChunkNameOf(const Text& name);

// The name in a chunk's body: its first bytes up to a NUL or the body's end, at most a
// text's 255. A body that runs past the end of the file is damaged: no name.
Text ReadChunkName(platform::File& file, const ChunkHead& chunk, int64_t fileSize);

}  // namespace kwm
