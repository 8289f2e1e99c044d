#include "formats/stored_copy.hpp"

#include <algorithm>
#include <array>

namespace kwm {
namespace {

// Samples a step: the progress bar and the keyboard are looked at between two.
constexpr int32_t kStepSamples = int32_t{1} << 23;

}  // namespace

bool StoredAlike(const DataLayout& from, const DataLayout& to) {
  const auto whole = [](const DataLayout& l) {
    return l.format == nullptr && l.channels == 1 && !l.isFloat && l.bytes >= 1 &&
           l.bytes <= 4 && l.bits == l.bytes * 8;
  };
  return whole(from) && whole(to) && from.bytes == to.bytes &&
         from.bigEndian == to.bigEndian && from.twosComplement == to.twosComplement;
}

StoredCopy CopyStoredAlike(platform::File& from, FileSource& source, platform::File& to,
                           FileSink& sink, uint8_t sampleBytes, int32_t length,
                           PumpWatcher& watcher) {
  StoredCopy copy;
  while (copy.samples < length) {
    const int32_t n = std::min(kStepSamples, length - copy.samples);
    const size_t wanted = static_cast<size_t>(n) * sampleBytes;
    size_t moved = to.CopyInKernel(from, wanted);
    // A copy that stopped inside a sample completes it by ordinary reads and writes, so
    // that both files stand at a sample's start again.
    if (const size_t part = moved % sampleBytes; part != 0) {
      std::array<unsigned char, 4> rest{};
      const size_t got = from.Read(rest.data(), sampleBytes - part);
      moved += to.Write(rest.data(), got);
    }
    const auto whole = static_cast<int32_t>(moved / sampleBytes);
    copy.samples += whole;
    source.CountCopied(whole);
    sink.CountCopied(whole);
    if (to.WriteFailed()) {
      copy.result = {PumpEnd::kSinkFailed, kCantWrite};
      break;
    }
    if (moved < wanted) break;
    if (watcher.Moved(source.SamplesRead())) {
      copy.result = {PumpEnd::kStopped, kOk};
      break;
    }
  }
  return copy;
}

}  // namespace kwm
