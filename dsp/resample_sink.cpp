/*
 * Turns each block's samples into doubles in about −1 to 1 and runs them through a one-channel
 * soxr resampler. Its output is rounded back to the width into a pending block, which goes to the
 * next sink whenever it fills. Begin makes the resampler and the count to emit, and Take feeds it.
 * Finish drains the filter, pads with silence up to the count and hands on the last part-filled
 * block. Emit never goes past the count, so extra tail samples are dropped.
 */
#include "dsp/resample_sink.hpp"

#include <soxr.h>

#include "dsp/resample_header.hpp"
#include "dsp/sample_values.hpp"

namespace kwm::dsp {

ResampleSink::ResampleSink(BlockSink& next, int32_t outputRate, uint8_t sampleBits)
    : next_(next),
      outputRate_(outputRate),
      bits_(sampleBits),
      input_(new double[kMaxBlockSamples]),
      output_(new double[kMaxBlockSamples]),
      pending_(new SampleBlock) {}

ResampleSink::~ResampleSink() {
  CloseResampler();
}

void ResampleSink::CloseResampler() {
  if (resampler_ != nullptr) soxr_delete(resampler_);
  resampler_ = nullptr;
}

ErrorCode ResampleSink::Begin(const SampleHeader& header) {
  CloseResampler();
  problem_ = "";
  // With equal rates no resampler is made, and every call goes straight to the next sink.
  bypass_ = header.rate == outputRate_;
  if (bypass_) return next_.Begin(header);
  if (!IsSampleWidth(bits_) || !RateProblem(header.rate).empty() ||
      !RateProblem(outputRate_).empty() || header.length < 0 ||
      !ResampledLengthFits(header, outputRate_)) {
    problem_ = "rate, width or length out of range";
    return kIllegalFormat;
  }
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  resampler_ = soxr_create(header.rate, outputRate_, 1, &error, &io, &quality, &runtime);
  if (error != nullptr || resampler_ == nullptr) {
    problem_ = error != nullptr ? error : "no resampler";
    CloseResampler();
    return kIllegalFormat;
  }
  // For 16 bits the scale is 32768, so −32768 becomes −1.0. The 64-bit shift also covers 32 bits.
  scale_ = static_cast<double>(int64_t{1} << (bits_ - 1));
  // For example, 1000 samples from 44100 to 48000 Hz: 1088.4 rounds to 1088 samples to emit.
  expected_ = ScaledCount(header.length, header.rate, outputRate_);
  emitted_ = 0;
  pending_->count = 0;
  pending_->signedData = 1;
  MarkWidth(*pending_, bits_);
  return next_.Begin(ResampledHeader(header, outputRate_));
}

ErrorCode ResampleSink::Take(SampleBlock& block) {
  if (bypass_) return next_.Take(block);
  // A Begin that failed leaves no resampler, so every block is refused.
  if (resampler_ == nullptr) return kIllegalFormat;
  for (uint16_t i = 0; i < block.count; ++i) input_[i] = SampleValue(block, i, bits_) / scale_;
  return Resample(input_.get(), block.count);
}

ErrorCode ResampleSink::Resample(const double* input, size_t count) {
  size_t used = 0;
  while (used < count) {
    size_t taken = 0;
    size_t made = 0;
    // soxr takes only as much input as the output room allows; the rest goes next round.
    const soxr_error_t error = soxr_process(resampler_, input + used, count - used, &taken,
                                            output_.get(), kMaxBlockSamples, &made);
    // A round that neither takes nor makes anything would repeat forever, so it counts as a
    // failure.
    if (error != nullptr || (taken == 0 && made == 0)) {
      problem_ = error != nullptr ? error : "the resampler took nothing";
      return kIllegalFormat;
    }
    used += taken;
    const ErrorCode code = Emit(output_.get(), made);
    if (code != kOk) return code;
  }
  return kOk;
}

ErrorCode ResampleSink::Flush() {
  while (emitted_ < expected_) {
    size_t made = 0;
    const soxr_error_t error =
        soxr_process(resampler_, nullptr, 0, nullptr, output_.get(), kMaxBlockSamples, &made);
    if (error != nullptr) {
      problem_ = error;
      return kIllegalFormat;
    }
    if (made == 0) break;
    const ErrorCode code = Emit(output_.get(), made);
    if (code != kOk) return code;
  }
  // The filter's tail may fall a sample short of the rounded length: silence makes it up.
  for (size_t i = 0; i < kMaxBlockSamples; ++i) output_[i] = 0.0;
  while (emitted_ < expected_) {
    // Emit stops at expected_, so each block of zeros gives only as many samples as are missing.
    const ErrorCode code = Emit(output_.get(), kMaxBlockSamples);
    if (code != kOk) return code;
  }
  return PassOnPending();
}

ErrorCode ResampleSink::Emit(const double* values, size_t count) {
  for (size_t i = 0; i < count && emitted_ < expected_; ++i, ++emitted_) {
    // Filter overshoot past full scale is held at the ends of the range by RoundToWidth.
    StoreSampleValue(*pending_, pending_->count, RoundToWidth(values[i] * scale_, bits_), bits_);
    if (++pending_->count == kMaxBlockSamples) {
      const ErrorCode code = PassOnPending();
      if (code != kOk) return code;
    }
  }
  return kOk;
}

ErrorCode ResampleSink::PassOnPending() {
  if (pending_->count == 0) return kOk;
  // The block is reset even when the next sink fails, and its code is returned after the reset.
  const ErrorCode code = next_.Take(*pending_);
  // The next sink may have turned the block to its own sign convention.
  pending_->count = 0;
  pending_->signedData = 1;
  MarkWidth(*pending_, bits_);
  return code;
}

ErrorCode ResampleSink::Finish() {
  if (!bypass_) {
    if (resampler_ == nullptr) return kIllegalFormat;
    const ErrorCode code = Flush();
    // The resampler is closed before a flush failure is returned, so none is left open.
    CloseResampler();
    if (code != kOk) return code;
  }
  return next_.Finish();
}

}  // namespace kwm::dsp
