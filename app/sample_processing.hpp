#pragma once
// The processing options of kwm and kwmsend (/RATE, /GAIN or /NORMALIZE, /DITHER) on a
// copy's block pipeline: the destination header at the new rate, the gain planned over a
// first read of the source, the stages between the pump and the destination, and the
// lines that report what they did. The order is fixed (see dsp/processing_chain.hpp):
// channel choice, rate, gain or normalize, bits with or without dither.
#include <cstdint>

#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/codec.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "dsp/processing_chain.hpp"
#include "formats/block_sink.hpp"
#include "platform/file.hpp"
#include "platform/console.hpp"

namespace kwm {

// The source's header at /RATE (ResampledHeader): the rate, length and loop points of the
// samples the destination gets; the source's own header without /RATE. Stops the run when
// the source's rate cannot be resampled from or the new length would not fit a header.
Result<SampleHeader> RatedHeader(const Options& options, const SampleHeader& source,
                                 const Text& sourceName);

// The width the processed copy narrows the samples to: /FORMAT's or the destination's own,
// whichever is smaller, when it is below the source's; 0 keeps every bit.
uint8_t NarrowedBits(const Options& options, const SampleHeader& source,
                     const SampleHeader& destination);

// A source file positioned at its sample data, as the copy reads it.
struct CopySource {
  platform::File& file;
  const SampleHeader& header;  // as SettleSource left it
  uint16_t stepSamples;
  const Text& name;
};

// The stages' settings for the copy. A normalization or a gain above 0 dB reads the source
// once through the same rate stage for its peak (into block) and puts the file back at its
// sample data. A gain that would clip stops the run with PlanGain's message, before
// anything is written or sent; so does a failed first read (a hardware stop for a device
// that failed).
Result<dsp::ProcessingSettings> PlanProcessing(const Options& options, const CopySource& source,
                                               uint8_t keepBits, SampleBlock& block);

// The stages in front of a destination that the driver begins and finishes itself: its
// header is the driver's (with the option edits), and its end comes after the stages'.
class ProcessingCopy {
 public:
  ProcessingCopy(BlockSink& destination, const dsp::ProcessingSettings& settings);

  // Begin with the header of the samples as the source gives them, then feed Head().
  ErrorCode Begin(const SampleHeader& source) { return chain_.Head().Begin(source); }
  BlockSink& Head() { return chain_.Head(); }
  // After the last block: the samples the stages still hold go on to the destination,
  // which is left unfinished.
  ErrorCode Flush() { return chain_.Head().Finish(); }

 private:
  // Hands blocks on; the destination's begin and finish stay with the driver.
  class Passage final : public BlockSink {
   public:
    explicit Passage(BlockSink& destination) : destination_(destination) {}
    ErrorCode Begin(const SampleHeader&) override { return kOk; }
    ErrorCode Take(SampleBlock& block) override { return destination_.Take(block); }
    ErrorCode Finish() override { return kOk; }

   private:
    BlockSink& destination_;
  };

  Passage passage_;
  dsp::ProcessingChain chain_;
};

// One line for each stage that changed the samples: "Resampled to 32000 Hz",
// "Gain of -3.5 dB", "Dithered to 12 bits".
void ReportProcessing(platform::Console& console, const dsp::ProcessingSettings& settings,
                      int32_t sourceRate);

}  // namespace kwm
