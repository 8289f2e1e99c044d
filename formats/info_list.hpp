#pragma once
// The RIFF LIST chunk of type INFO, as far as a sample uses it: the name in its INAM
// entry, a zero-terminated text.
#include <cstdint>
#include <string_view>

#include "core/field_buffer.hpp"
#include "core/text.hpp"
#include "formats/chunk_walk.hpp"

namespace kwm {

// Bytes of the LIST chunk that holds the name, its head included; 0 for an empty name.
uint32_t InfoListBytes(std::string_view name);

// Puts the LIST chunk of the name: "INFO" and one INAM entry with the name, its NUL and
// the pad byte of an odd size. Nothing for an empty name.
void PutInfoList(FieldBuffer& buffer, std::string_view name);

// The name of the first INAM entry of a LIST chunk, other entries passed over; an empty
// text when the list is no INFO list or holds no INAM, and when it is damaged: a list
// that runs past the end of the file, an entry before the INAM or the INAM itself that
// runs past the end of the list. Reads only inside the list.
Text ReadInfoName(platform::File& file, const ChunkHead& list, int64_t fileSize);

}  // namespace kwm
