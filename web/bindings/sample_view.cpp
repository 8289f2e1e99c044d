// The samples of the opened file for the page's waveform, loop seam and playback: read
// once through the converter's source steps and the copy pipeline into floats, then
// summed up per pixel column on demand.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/source_steps.hpp"
#include "platform/display_text.hpp"
#include "platform/files.hpp"
#include "formats/block_pump.hpp"
#include "web/bindings/web_host.hpp"

namespace kwm {
namespace {

constexpr uint16_t kViewBlockSize = 5000;
constexpr int kMaxColumns = 8192;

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

class NoWatcher final : public PumpWatcher {
 public:
  bool Moved(int32_t) override { return false; }
};

struct View {
  std::vector<float> samples;
  std::string headerJson;
  float columns[2 * kMaxColumns] = {};
  SampleBlock block;
};

View& TheView() {
  static View view;
  return view;
}

std::string JsonText(std::string_view raw) {
  return web::JsonString(platform::ToDisplayText(raw));
}

std::string HeaderJson(const SampleHeader& h, int sourceChannels) {
  return "{\"name\":" + JsonText(h.name) + ",\"number\":" + std::to_string(h.number) +
         ",\"channel\":" + std::to_string(h.channel + 1) + ",\"bits\":" + std::to_string(h.bits) +
         ",\"rate\":" + std::to_string(h.rate) + ",\"length\":" + std::to_string(h.length) +
         ",\"loopStart\":" + std::to_string(h.loopStart) +
         ",\"loopEnd\":" + std::to_string(h.loopEnd) +
         ",\"loopType\":" + std::to_string(h.loopType) +
         ",\"isFloat\":" + (h.stored.isFloat ? "true" : "false") +
         ",\"channels\":" + std::to_string(sourceChannels) + "}";
}

Outcome LoadSamples(const char* name, int mono) {
  View& view = TheView();
  const Text sourceName(name);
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

  view.samples.clear();
  view.samples.reserve(static_cast<size_t>(std::max(header.length, int32_t{0})));
  FloatSink sink(view.samples);
  FileSource source(file, header, *step);
  NoWatcher watcher;
  // A source that ends early or fails to read shows what was read; saving says why.
  PumpBlocks(source, sink, header.length, 0, view.block, watcher);
  view.headerJson = HeaderJson(header, sourceChannels);
  return {};
}

}  // namespace
}  // namespace kwm

extern "C" {

// Reads the samples of the file (mono: the channel from 1, 0 the mix, -1 the first)
// into floats. Gives kwm's exit status: 2 with the message in kwm_output().
EMSCRIPTEN_KEEPALIVE int kwm_load(const char* name, int mono) {
  return kwm::web::RunReported(
      [&](const kwm::platform::Host&) { return kwm::LoadSamples(name, mono); }, nullptr);
}

// The header of the loaded samples as JSON (channel from 1; channels of the source).
EMSCRIPTEN_KEEPALIVE const char* kwm_loaded_header() {
  return kwm::TheView().headerJson.c_str();
}

EMSCRIPTEN_KEEPALIVE const float* kwm_samples() {
  return kwm::TheView().samples.data();
}

EMSCRIPTEN_KEEPALIVE int kwm_sample_count() {
  return static_cast<int>(kwm::TheView().samples.size());
}

// Minimum and maximum of each of `columns` equal parts of the samples from `first`, in
// one pass: pairs in kwm_columns(). A column without samples holds 0, 0.
EMSCRIPTEN_KEEPALIVE const float* kwm_overview(int first, int count, int columns) {
  kwm::View& view = kwm::TheView();
  columns = std::clamp(columns, 1, kwm::kMaxColumns);
  const int total = static_cast<int>(view.samples.size());
  first = std::clamp(first, 0, total);
  count = std::clamp(count, 0, total - first);
  std::fill(view.columns, view.columns + 2 * columns, 0.0f);
  int column = -1;
  for (int i = 0; i < count; ++i) {
    const int at = static_cast<int>(int64_t{i} * columns / count);
    const float value = view.samples[static_cast<size_t>(first + i)];
    float* pair = view.columns + 2 * at;
    if (at != column) {
      column = at;
      pair[0] = value;
      pair[1] = value;
    } else {
      pair[0] = std::min(pair[0], value);
      pair[1] = std::max(pair[1], value);
    }
  }
  return view.columns;
}

}  // extern "C"
