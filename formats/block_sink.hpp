#pragma once
// Where the sample blocks of a copy go: a file writer, or the MIDI sender. The sink is
// begun with the destination's header (by the driver for a source file, by the dump link
// when a dump header arrives over MIDI), the source hands it every block in order, and
// the driver finishes it once the source is done and reports any code that comes back.
#include "core/codec.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"

namespace kwm {

class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // Before the first block, the header the destination gets. 0 or a code that ends the copy.
  virtual ErrorCode Begin(const SampleHeader& header) = 0;
  // The next samples, in either sign convention: the sink converts the block in place to
  // its own. 0 or a code that ends the copy.
  virtual ErrorCode Take(SampleBlock& block) = 0;
  // After the last block: what follows the samples goes out, and every byte reached the
  // destination. 0 or a code.
  virtual ErrorCode Finish() = 0;
};

}  // namespace kwm
