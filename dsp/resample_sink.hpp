#pragma once
// The rate stage: resamples the blocks it takes with libsoxr at its very-high quality and
// hands the next sink exactly round(length × out/in) samples, flushing the resampler at the
// end and cutting or padding (with silence) the last few samples. The same rate in and out
// passes every block on untouched.
#include <cstdint>
#include <memory>

#include "formats/block_sink.hpp"

struct soxr;

namespace kwm::dsp {

class ResampleSink final : public BlockSink {
 public:
  // Samples of sampleBits significant bits (the source's width) go out at outputRate,
  // rounded to the same width. Buffers are sized here; Begin creates the resampler.
  ResampleSink(BlockSink& next, int32_t outputRate, uint8_t sampleBits);
  ~ResampleSink() override;
  ResampleSink(const ResampleSink&) = delete;
  ResampleSink& operator=(const ResampleSink&) = delete;

  // The header at the source's rate: the next sink is begun with ResampledHeader of it.
  // kIllegalFormat for a rate or width out of range (see RateProblem), a length that would
  // not fit (see ResampledLengthFits) or a resampler that could not be made.
  ErrorCode Begin(const SampleHeader& header) override;
  ErrorCode Take(SampleBlock& block) override;
  ErrorCode Finish() override;

  // Why the last kIllegalFormat came, for a message; empty otherwise.
  const char* Problem() const { return problem_; }

 private:
  ErrorCode Resample(const double* input, size_t count);
  ErrorCode Flush();
  ErrorCode Emit(const double* values, size_t count);
  ErrorCode PassOnPending();
  void CloseResampler();

  BlockSink& next_;
  int32_t outputRate_;
  uint8_t bits_;
  bool bypass_ = false;
  ::soxr* resampler_ = nullptr;
  double scale_ = 1.0;  // a value of the width per unit of the resampler's data
  int64_t expected_ = 0;
  int64_t emitted_ = 0;
  const char* problem_ = "";
  std::unique_ptr<double[]> input_;
  std::unique_ptr<double[]> output_;
  std::unique_ptr<SampleBlock> pending_;
};

}  // namespace kwm::dsp
