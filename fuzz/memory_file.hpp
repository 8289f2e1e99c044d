#pragma once
// The fuzz input as an open file: the readers take a platform::File, so the bytes go
// into an anonymous memory file (memfd) that the File then reads like any other.
#include <cstddef>
#include <cstdint>

#include "platform/file.hpp"

namespace kwm::fuzz {

// A file holding the bytes, positioned at its start. Aborts when the system gives no
// memory file, so that a broken harness never passes for a clean run.
platform::File MemoryFile(const uint8_t* data, size_t size);

}  // namespace kwm::fuzz
