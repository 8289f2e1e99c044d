#pragma once
// The sample data of one file as a format stores them, read or written block by block:
// every format's descriptor opens its own reader and writer, so the copy pipeline
// (FileSource, FileSink) never asks which format it moves.
#include <cstdint>
#include <memory>

#include "platform/file.hpp"
#include "core/codec.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"

namespace kwm {

struct FormatDescriptor;

class BlockReader {
 public:
  virtual ~BlockReader() = default;
  // The next n samples (n at most the step the format gave), signedData left to the caller.
  // 0 or a code; a source that ends early gives kCantRead or the format's own code.
  virtual ErrorCode Read(SampleBlock& block, uint16_t n) = 0;
  // True when the data are known to be over.
  virtual bool AtEnd() = 0;
  // Where a read failed, for the report's "Position:" line, after samplesRead samples.
  virtual int64_t FailedPosition(int32_t samplesRead) const = 0;
};

class BlockWriter {
 public:
  virtual ~BlockWriter() = default;
  // The header, before any block.
  virtual ErrorCode Begin() = 0;
  // Samples already in the format's sign convention.
  virtual ErrorCode Write(const SampleBlock& block) = 0;
  // What follows the samples (the file's flush is the sink's).
  virtual ErrorCode End() = 0;
  // SDS dump packets written, for the summary; 0 for formats without packets.
  virtual uint32_t PacketsWritten() const { return 0; }
};

// How an SDS destination ends.
enum class SdsFileEnd : uint8_t {
  kClosingPacket,  // always one more packet, empty after a full last one: kwm's SDS files
  kExactPackets,   // only the packets the samples fill: a received dump as it came
};

// What a writer is opened with: the file open for writing at its start, the destination's
// header, the extras (SMP) and how an SDS file ends.
struct WriterTarget {
  platform::File& file;
  const FormatDescriptor& format;
  const SampleHeader& header;
  const SmpExtras& extras;
  SdsFileEnd sdsEnd = SdsFileEnd::kClosingPacket;
};

// Raw interleaved frames in header.stored, the data of WAV, AIFF, KWM and SMP files; the
// reader for a layout no format claims.
std::unique_ptr<BlockReader> OpenRawReader(platform::File& file, const SampleHeader& header,
                                           uint16_t stepSamples);
// Raw mono samples in the format's layout between its header and its trailer.
std::unique_ptr<BlockWriter> OpenRawWriter(const WriterTarget& target);
// Bytes of raw data the header states: frames of every stored channel.
int64_t RawDataBytes(const SampleHeader& header);
// The raw formats' step: the caller's block size.
uint16_t RawStepSamples(const SampleHeader& header, uint16_t rawBlockSize);

}  // namespace kwm
