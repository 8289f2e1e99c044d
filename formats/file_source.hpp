#pragma once
// A source file's samples, step by step, through the block reader of the format that read
// its header (one SDS data packet's worth per step for an SDS source, a fixed block for
// the raw formats), in the source format's sign convention.
#include <cstdint>
#include <memory>

#include "platform/file.hpp"
#include "core/codec.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"
#include "formats/block_codec.hpp"

namespace kwm {

// Where a failed read happened: for a source of SDS packets the file offset of the packet
// that failed (21-byte dump header, 127 bytes a packet, stepSamples samples a packet); for
// any other source the samples read before it.
int64_t FailedReadPosition(bool packets, int32_t samplesRead, uint16_t stepSamples);

// Bytes of sample data the header states, as its format stores them (-1: only decoding
// them can tell).
int64_t StatedDataBytes(const SampleHeader& header);

// True when the file, positioned at its sample data, holds every byte the header states.
// A cut file fails, and so does a data chunk that states more than the file holds; a
// format whose data size only decoding tells passes (its reads fail where it is cut).
bool HoldsStatedData(platform::File& file, const SampleHeader& header);

class FileSource {
 public:
  // The file positioned at its sample data; header as the reader and the options settled
  // it (its stored layout says how the data are read, and in which sign convention).
  FileSource(platform::File& file, const SampleHeader& header, uint16_t stepSamples);

  uint16_t StepSamples() const { return stepSamples_; }
  bool AtEnd() { return reader_->AtEnd(); }
  // The next n samples (n at most StepSamples()). 0 or the read's code.
  ErrorCode Read(SampleBlock& block, uint16_t n);
  int32_t SamplesRead() const { return samplesRead_; }
  // Samples whose bytes were copied past the reader (a kernel copy of data stored alike
  // in both files) count as read.
  void CountCopied(int32_t samples) { samplesRead_ += samples; }
  // Where the last read failed (see FailedReadPosition).
  int64_t FailedPosition() const { return reader_->FailedPosition(samplesRead_); }

 private:
  const SampleHeader& header_;
  uint16_t stepSamples_;
  std::unique_ptr<BlockReader> reader_;
  int32_t samplesRead_ = 0;
};

}  // namespace kwm
