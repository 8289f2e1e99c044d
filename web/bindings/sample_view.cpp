#include "web/bindings/sample_view.hpp"

#include <algorithm>
#include <cstdint>

#include "app/file_names.hpp"
#include "dsp/loop_seam.hpp"
#include "app/options.hpp"
#include "app/source_steps.hpp"
#include "platform/display_text.hpp"
#include "platform/files.hpp"
#include "formats/block_pump.hpp"
#include "web/bindings/web_host.hpp"

namespace kwm::web {
namespace {

constexpr uint16_t kViewBlockSize = 5000;

// Left-justified samples of either sign convention as floats from -1 to just below 1.
class FloatSink final : public BlockSink {
 public:
  explicit FloatSink(std::vector<float>& samples) : samples_(samples) {}
  ErrorCode Begin(const SampleHeader&) override { return kOk; }
  ErrorCode Take(SampleBlock& block) override {
    const uint32_t flip = block.signedData ? 0 : 0x80000000u;
    for (uint16_t i = 0; i < block.count; ++i) {
      const uint32_t word = (uint32_t{block.words[i]} << 16 | LowBits(block, i)) ^ flip;
      samples_.push_back(static_cast<float>(static_cast<int32_t>(word)) / 2147483648.0f);
    }
    return kOk;
  }
  ErrorCode Finish() override { return kOk; }

 private:
  std::vector<float>& samples_;
};

std::string JsonText(std::string_view raw) {
  return JsonString(platform::ToDisplayText(raw));
}

std::string HeaderJsonOf(const SampleHeader& h, int sourceChannels) {
  return "{\"name\":" + JsonText(h.name) + ",\"number\":" + std::to_string(h.number) +
         ",\"channel\":" + std::to_string(h.channel + 1) + ",\"bits\":" + std::to_string(h.bits) +
         ",\"rate\":" + std::to_string(h.rate) + ",\"length\":" + std::to_string(h.length) +
         ",\"loopStart\":" + std::to_string(h.loopStart) +
         ",\"loopEnd\":" + std::to_string(h.loopEnd) +
         ",\"loopType\":" + std::to_string(h.loopType) +
         ",\"isFloat\":" + (h.stored.isFloat ? "true" : "false") +
         ",\"channels\":" + std::to_string(sourceChannels) + "}";
}

}  // namespace

Outcome SampleView::Load(const char* name, int mono) {
  const Text sourceName = FileArgument(name);
  const FormatTag tag = TagOfName(sourceName);
  platform::File file = platform::OpenForReading(sourceName);
  SampleHeader header;
  SmpExtras extras;
  const Result<uint16_t> step =
      ReadSourceHeader(tag, file, header, extras, kViewBlockSize, sourceName);
  if (!step.ok()) return step.stop();
  const int sourceChannels = header.channels;
  // A source of several channels is seen one channel (the first unless chosen) or the mix.
  Options options;
  options.monoGiven = true;
  options.mono = static_cast<uint8_t>(mono < 0 ? 1 : mono);
  if (Outcome settled = SettleSource(options, tag, header, sourceName); !settled.ok()) {
    return settled;
  }

  samples_.clear();
  samples_.reserve(static_cast<size_t>(std::max(header.length, int32_t{0})));
  FloatSink sink(samples_);
  FileSource source(file, header, *step);
  UnwatchedCopy watcher;
  // A source that ends early or fails to read shows what was read; saving says why.
  PumpBlocks(source, sink, header.length, 0, block_, watcher);
  headerJson_ = HeaderJsonOf(header, sourceChannels);
  rate_ = header.rate;
  return {};
}

const float* SampleView::Overview(int first, int count, int columns) {
  columns = std::clamp(columns, 1, kMaxColumns);
  const int total = static_cast<int>(samples_.size());
  first = std::clamp(first, 0, total);
  count = std::clamp(count, 0, total - first);
  std::fill(columns_, columns_ + 2 * columns, 0.0f);
  const float* samples = samples_.data() + first;
  // Sample i belongs to column i * columns / count (rounded down): column c takes the
  // samples from c * count / columns (rounded up) to the next column's first. One division
  // a column, and a plain loop over each column's samples.
  const auto firstOf = [&](int c) {
    return static_cast<int>((int64_t{c} * count + columns - 1) / columns);
  };
  for (int c = 0; c < columns; ++c) {
    const int from = firstOf(c);
    const int to = firstOf(c + 1);
    if (from >= to) continue;
    float low = samples[from];
    float high = low;
    for (int i = from + 1; i < to; ++i) {
      low = std::min(low, samples[i]);
      high = std::max(high, samples[i]);
    }
    columns_[2 * c] = low;
    columns_[2 * c + 1] = high;
  }
  return columns_;
}

const std::string& SampleView::SeamText(int64_t start, int64_t end) {
  const auto count = static_cast<int64_t>(samples_.size());
  if (start < 0 || end < start || end >= count) {
    seamText_ = "no loop";
    return seamText_;
  }
  const dsp::Frames<float> frames{samples_, 1};
  seamText_ = dsp::SeamText(dsp::SeamOf(frames, start, end, dsp::SeamHalfWindow(rate_)));
  return seamText_;
}

}  // namespace kwm::web
