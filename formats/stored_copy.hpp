#pragma once
// Samples stored alike in the source and the destination need no conversion: the kernel
// copies their bytes from file to file, never through the program.
#include <cstdint>

#include "platform/file.hpp"
#include "core/sample_header.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_sink.hpp"
#include "formats/file_source.hpp"

namespace kwm {

// True for raw frames of one channel in the same whole-byte integer layout: same width,
// byte order and sign convention.
bool StoredAlike(const DataLayout& from, const DataLayout& to);

struct StoredCopy {
  PumpResult result;
  int32_t samples = 0;  // moved, each whole
};

// Moves up to length samples of data stored alike from the source file (at its data)
// into the begun sink's file, in steps after which the watcher is asked, as the pump asks
// it. Stops early, with result kDone, where the kernel could not copy (another file
// system, a device, a source cut meanwhile, a failure to be met by ordinary reads): the
// pump moves the rest and meets whatever stopped it. A full disk fails the sink.
StoredCopy CopyStoredAlike(platform::File& from, FileSource& source, platform::File& to,
                           FileSink& sink, uint8_t sampleBytes, int32_t length,
                           PumpWatcher& watcher);

}  // namespace kwm
