/*
 * Implements the stage fixtures. SineTone makes integer tones, and ToneHeader makes a header with
 * no loop and loopEnd on the last sample. Feed drives any BlockSink through Begin, one Take per
 * block, and Finish. CollectSink records what it receives both at its own width and as raw 32-bit
 * words.
 */
#include "stage_fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "dsp/sample_values.hpp"

namespace kwm::dsp::testing {

std::vector<int32_t> SineTone(double frequency, int32_t rate, int64_t count, double amplitude) {
  std::vector<int32_t> tone(static_cast<size_t>(count));
  for (int64_t n = 0; n < count; ++n) {
    const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
    // lround rounds halves away from zero, and the amplitude must keep every value within int32.
    tone[static_cast<size_t>(n)] = static_cast<int32_t>(std::lround(amplitude * std::sin(phase)));
  }
  return tone;
}

SampleHeader ToneHeader(int32_t rate, int64_t length, uint8_t bits) {
  SampleHeader header;
  header.rate = rate;
  header.length = static_cast<int32_t>(length);
  header.bits = bits;
  header.loopType = LoopOff;
  // An empty sample keeps loopEnd at 0 instead of −1.
  header.loopEnd = header.length > 0 ? header.length - 1 : 0;
  return header;
}

ErrorCode Feed(BlockSink& sink, const SampleHeader& header, const std::vector<int32_t>& values,
               const FeedPlan& plan) {
  ErrorCode code = sink.Begin(header);
  // A single block is reused for every Take, so each of its fields is rewritten on every pass,
  // since the sink receives it as non-const.
  auto block = std::make_unique<SampleBlock>();
  // With 2500 values and a step of 1000, the blocks hold 1000, 1000 and 500 samples. Feeding stops
  // at the first code that is not kOk.
  for (size_t done = 0; code == kOk && done < values.size(); done += block->count) {
    block->signedData = plan.offsetBinary ? 0 : 1;
    block->count = static_cast<uint16_t>(std::min<size_t>(plan.step, values.size() - done));
    for (uint16_t i = 0; i < block->count; ++i) {
      StoreSampleValue(*block, i, values[done + i], plan.bits);
    }
    MarkWidth(*block, plan.bits);
    code = sink.Take(*block);
  }
  // Finish is called only after every Take succeeded, and a failure is returned without finishing.
  return code != kOk ? code : sink.Finish();
}

ErrorCode CollectSink::Begin(const SampleHeader& begun) {
  header = begun;
  return kOk;
}

ErrorCode CollectSink::Take(SampleBlock& block) {
  ++blocks;
  for (uint16_t i = 0; i < block.count; ++i) {
    values.push_back(SampleValue(block, i, bits_));
    // Reading at width 32 yields the left-justified word in two's complement, whatever the block's
    // own sign convention.
    raw.push_back(static_cast<uint32_t>(SampleValue(block, i, 32)));
  }
  return kOk;
}

ErrorCode CollectSink::Finish() {
  finished = true;
  return kOk;
}

}  // namespace kwm::dsp::testing
