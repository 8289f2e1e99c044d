/*
 * Builds the stages from the destination back: bits, then gain bound to it, then an optional rate
 * stage in front. bits_ is declared before gain_, so it is built first. PeakPass puts the same
 * rate stage in front of a PeakSink.
 */
#include "dsp/processing_chain.hpp"

namespace kwm::dsp {

ProcessingChain::ProcessingChain(BlockSink& destination, const ProcessingSettings& settings)
    : bits_(destination, settings.keepBits, settings.sampleBits, settings.dither,
            settings.ditherSeed),
      gain_(bits_, settings.gainFactor, settings.sampleBits),
      head_(&gain_) {
  if (settings.rate != 0) {
    resample_ = std::make_unique<ResampleSink>(gain_, settings.rate, settings.sampleBits);
    head_ = resample_.get();
  }
}

PeakPass::PeakPass(const ProcessingSettings& settings) : peak_(settings.sampleBits), head_(&peak_) {
  if (settings.rate != 0) {
    resample_ = std::make_unique<ResampleSink>(peak_, settings.rate, settings.sampleBits);
    head_ = resample_.get();
  }
}

}  // namespace kwm::dsp
