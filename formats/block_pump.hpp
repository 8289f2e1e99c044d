#pragma once
// The copy from a source file into a sink, step by step: kwm's conversions into files and
// kwmsend's dumps over MIDI run through it.
#include <cstdint>

#include "formats/block_sink.hpp"
#include "formats/file_source.hpp"

namespace kwm {

// The driver's part in a copy: the progress bar and the keyboard.
class PumpWatcher {
 public:
  virtual ~PumpWatcher() = default;
  // After each block, with the samples read so far; true stops the copy (the user asked).
  virtual bool Moved(int32_t samplesRead) = 0;
};

// The watcher of a copy nobody watches: no bar, no key; it runs to its end.
class UnwatchedCopy final : public PumpWatcher {
 public:
  bool Moved(int32_t) override { return false; }
};

enum class PumpEnd : uint8_t {
  kDone,          // every sample
  kStopped,       // the watcher stopped it
  kSourceFailed,  // a read failed or the source ended first (code; the source knows where)
  kSinkFailed,    // the sink refused a block (code)
};

struct PumpResult {
  PumpEnd end = PumpEnd::kDone;
  ErrorCode code = kOk;
};

// Moves length samples from the source into the begun
// sink through block, clearing the bits below the top keepBits of each sample when
// keepBits is not 0. The sink is left for the driver to finish.
PumpResult PumpBlocks(FileSource& source, BlockSink& sink, int32_t length, uint8_t keepBits,
                      SampleBlock& block, PumpWatcher& watcher);

}  // namespace kwm
