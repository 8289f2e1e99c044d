#pragma once
// Samples made in code for the stage tests: tones and levels fed to a sink block by block,
// and a sink that keeps what reaches it.
#include <cstdint>
#include <vector>

#include "formats/block_sink.hpp"

namespace kwm::dsp::testing {

// amplitude × sin(2π × frequency × n / rate) for n from 0, rounded to integers.
std::vector<int32_t> SineTone(double frequency, int32_t rate, int64_t count, double amplitude);

struct FeedPlan {
  uint8_t bits = 24;
  uint16_t step = 1000;       // samples per block
  bool offsetBinary = false;  // the blocks' sign convention
};

// A header of the rate and length (no loop unless set later).
SampleHeader ToneHeader(int32_t rate, int64_t length, uint8_t bits);

// Begins the sink with the header, hands it the values in blocks, finishes it: the first
// code that is not 0.
ErrorCode Feed(BlockSink& sink, const SampleHeader& header, const std::vector<int32_t>& values,
               const FeedPlan& plan);

// Keeps the header and every sample it is given, as values of its width and as the raw
// left-justified 32 bits in two's complement (the low 16 bits 0 for narrow blocks).
class CollectSink final : public BlockSink {
 public:
  explicit CollectSink(uint8_t bits) : bits_(bits) {}
  ErrorCode Begin(const SampleHeader& header) override;
  ErrorCode Take(SampleBlock& block) override;
  ErrorCode Finish() override;

  SampleHeader header;
  std::vector<int32_t> values;
  std::vector<uint32_t> raw;
  int blocks = 0;
  bool finished = false;

 private:
  uint8_t bits_;
};

}  // namespace kwm::dsp::testing
