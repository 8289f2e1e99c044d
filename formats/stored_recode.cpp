/*
 * PlanStoredRecode accepts raw frames of 1 to 16 channels with one kept channel going into raw
 * mono integers, fills the kernel's layouts, and returns them only when the kernel supports the
 * pair. RecodeStored takes that plan, borrows the source's frames and the destination's room in
 * place, recodes each step in one pass, counts the step on source and sink, and then asks the
 * watcher.
 */
#include "formats/stored_recode.hpp"

#include <algorithm>

namespace kwm {

std::optional<StoredRecode> PlanStoredRecode(const DataLayout& from, const DataLayout& to) {
  const bool rawFrames = from.format == nullptr && from.channels >= 1 && from.channels <= 16 &&
                         from.take != kMixChannels && from.take <= from.channels &&
                         (from.isFloat ? from.bytes == 4 : from.bytes >= 1 && from.bytes <= 4);
  const bool rawMono = to.format == nullptr && to.channels == 1 && !to.isFloat &&
                       to.bytes >= 1 && to.bytes <= 4;
  if (!rawFrames || !rawMono) return std::nullopt;
  kernels::RecodeLayouts layouts;
  layouts.inBytes = from.bytes;
  layouts.inStride = static_cast<uint8_t>(from.bytes * from.channels);
  layouts.inBigEndian = from.bigEndian;
  layouts.inFloat = from.isFloat;
  // An unstated bit count (0) or one wider than 32 is treated as 32.
  layouts.floatBits = from.bits == 0 || from.bits > 32 ? 32 : from.bits;
  layouts.outBytes = to.bytes;
  layouts.outBigEndian = to.bigEndian;
  // Floats become two's complement integers; integers keep their file's convention.
  layouts.flipSign = from.isFloat ? !to.twosComplement : from.twosComplement != to.twosComplement;
  if (!kernels::RecodeSupported(layouts)) return std::nullopt;
  // take counts from 1, so for 16-bit stereo taking channel 2 the offset is (2-1)*2 = 2 bytes into
  // each frame.
  return StoredRecode{layouts, static_cast<uint8_t>((from.take - 1) * from.bytes)};
}

StoredCopy RecodeStored(platform::File& from, FileSource& source, platform::File& to,
                        FileSink& sink, const StoredRecode& recode, int32_t length,
                        PumpWatcher& watcher) {
  const kernels::RecodeLayouts& layouts = recode.layouts;
  const size_t frameBytes = layouts.inStride;
  StoredCopy copy;
  const int64_t stated = int64_t{length} * static_cast<int64_t>(frameBytes);
  // A source short of the stated bytes returns with nothing moved and the default result.
  if (from.Size() - from.Position() < stated) return copy;
  // n frames read and n samples written must both fit the in-place buffer, so the step divides by
  // the larger; for 24-bit stereo into 16-bit, 6 bytes.
  const auto step = static_cast<int32_t>(platform::File::kInPlaceBytes /
                                         std::max(frameBytes, size_t{layouts.outBytes}));
  while (copy.samples < length) {
    const int32_t n = std::min(step, length - copy.samples);
    const unsigned char* frames = nullptr;
    // Counts whole frames only, so a trailing partial frame makes the read short.
    const size_t got = from.ReadInPlace(static_cast<size_t>(n) * frameBytes, frames) / frameBytes;
    if (got < static_cast<size_t>(n)) {
      copy.result = {PumpEnd::kSourceFailed, kCantRead};
      break;
    }
    unsigned char* room = to.WriteInPlace(static_cast<size_t>(n) * layouts.outBytes);
    if (room == nullptr) {
      copy.result = {PumpEnd::kSinkFailed, kCantWrite};
      break;
    }
    kernels::Recode(frames + recode.channelOffset, layouts, static_cast<size_t>(n), room);
    copy.samples += n;
    source.CountCopied(n);
    sink.CountCopied(n);
    if (watcher.Moved(source.SamplesRead())) {
      copy.result = {PumpEnd::kStopped, kOk};
      break;
    }
  }
  return copy;
}

}  // namespace kwm
