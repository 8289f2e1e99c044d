#pragma once
// Samples that need only their bytes rearranged, a sign bit turned or floats rounded go
// from the source file's buffer into the destination's in one pass, without the block
// between (the block's way gives the same bytes, a few times slower).
#include <cstdint>
#include <optional>

#include "platform/file.hpp"
#include "core/sample_header.hpp"
#include "core/sample_recode.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_sink.hpp"
#include "formats/file_source.hpp"
#include "formats/stored_copy.hpp"

namespace kwm {

// The single pass from raw frames into raw mono samples, and where in each frame the kept
// channel lies.
struct StoredRecode {
  kernels::RecodeLayouts layouts;
  uint8_t channelOffset = 0;
};

// The pass for this pair of layouts, when this processor has one; nothing when the
// block's way must take them (a mix of channels, SDS or FLAC data, wide or big-endian
// floats).
std::optional<StoredRecode> PlanStoredRecode(const DataLayout& from, const DataLayout& to);

// Moves up to length samples by the pass from the source file (at its data) into the
// begun sink's file, asking the watcher between steps as the pump does. A source shorter
// than the samples it states is left to the pump, which cuts it where it always has
// (nothing moved, result kDone); a read that fails later fails the source, a write the
// sink.
StoredCopy RecodeStored(platform::File& from, FileSource& source, platform::File& to,
                        FileSink& sink, const StoredRecode& recode, int32_t length,
                        PumpWatcher& watcher);

}  // namespace kwm
