#include "formats/block_pump.hpp"

namespace kwm {

PumpResult PumpBlocks(FileSource& source, BlockSink& sink, int32_t length, uint8_t keepBits,
                      SampleBlock& block, PumpWatcher& watcher) {
  const uint16_t step = source.StepSamples();
  int32_t remaining = length;
  while (remaining > 0) {
    // A source that ends before the length its header states is cut short, also when it
    // ends between two steps.
    if (source.AtEnd()) return {PumpEnd::kSourceFailed, kCantRead};
    const auto n = static_cast<uint16_t>(remaining < step ? remaining : step);
    ErrorCode code = source.Read(block, n);
    if (code != kOk) return {PumpEnd::kSourceFailed, code};
    // Clearing low bits gives the same samples in either sign convention.
    if (keepBits != 0) ReduceBlockBits(block, keepBits);
    code = sink.Take(block);
    if (code != kOk) return {PumpEnd::kSinkFailed, code};
    remaining -= n;
    if (watcher.Moved(source.SamplesRead())) return {PumpEnd::kStopped, kOk};
  }
  return {};
}

}  // namespace kwm
