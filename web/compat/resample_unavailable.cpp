// The page's rate stage: Debian builds libsoxr for the machine, not for WebAssembly, so
// the page converts no rate (its rate field is off). Samples at their own rate pass on
// untouched, as they do through the real stage; another rate is refused.
#include "dsp/resample_sink.hpp"

namespace kwm::dsp {

ResampleSink::ResampleSink(BlockSink& next, int32_t outputRate, uint8_t sampleBits)
    : next_(next), outputRate_(outputRate), bits_(sampleBits) {}

ResampleSink::~ResampleSink() = default;

ErrorCode ResampleSink::Begin(const SampleHeader& header) {
  bypass_ = header.rate == outputRate_;
  problem_ = bypass_ ? "" : "no resampler in the page";
  return bypass_ ? next_.Begin(header) : ErrorCode{kIllegalFormat};
}

ErrorCode ResampleSink::Take(SampleBlock& block) {
  return bypass_ ? next_.Take(block) : ErrorCode{kIllegalFormat};
}

ErrorCode ResampleSink::Finish() {
  return bypass_ ? next_.Finish() : ErrorCode{kIllegalFormat};
}

}  // namespace kwm::dsp
