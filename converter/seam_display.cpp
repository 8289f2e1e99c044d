/*
 * Prints the loop seam figure by reading every channel of the sample data into one interleaved
 * frame array and handing it to dsp::SeamOf. Each channel is a separate pass from the same data
 * start, with the header narrowed to that one channel (take = c + 1, channels = 1). The file must
 * therefore be positioned at its data on entry.
 */
#include "converter/seam_display.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/file_failure.hpp"
#include "dsp/loop_seam.hpp"
#include "dsp/sample_values.hpp"
#include "formats/file_source.hpp"

namespace kwm {
namespace {

void SeamLine(platform::Console& console, std::string_view value) {
  console.Write("     Loop seam: ");
  console.Write(value);
  console.EndLine();
}

}  // namespace

Outcome ShowSeam(platform::Console& console, platform::File& file, const SampleHeader& header,
                 uint16_t stepSamples, const Text& name, SampleBlock& block) {
  // A negative length counts as 0, so any loop fails the check below and the line reads "no loop".
  const int64_t count = std::max(header.length, 0);
  if (!IsLooped(header) || header.loopStart < 0 || header.loopStart > header.loopEnd ||
      header.loopEnd >= count) {
    SeamLine(console, "no loop");
    return {};
  }
  const int channels = std::max<int>(1, header.stored.channels);
  std::vector<int32_t> frames(static_cast<size_t>(count * channels));
  const int64_t dataStart = file.Position();
  for (int c = 0; c < channels; ++c) {
    SampleHeader one = header;
    one.stored.take = static_cast<uint8_t>(c + 1);
    one.channels = 1;
    if (!file.Seek(dataStart)) return ErrorStop(ErrorMessage(kCantRead, name));
    FileSource source(file, one, stepSamples);
    for (int64_t done = 0; done < count;) {
      const auto n = static_cast<uint16_t>(std::min<int64_t>(count - done, source.StepSamples()));
      const ErrorCode code = source.Read(block, n);
      if (code == kHardwareFailure) return HardwareStop();
      if (code != kOk) return ErrorStop(ErrorMessage(code, name));
      for (uint16_t i = 0; i < n; ++i) {
        // Samples are stored frame by frame: for 2 channels, sample 5 of channel 1 goes to index 5
        // * 2 + 1 = 11.
        frames[static_cast<size_t>((done + i) * channels + c)] = dsp::SampleValue(block, i, header.bits);
      }
      done += n;
    }
  }
  const dsp::Seam seam = dsp::SeamOf(dsp::Frames<int32_t>{frames, channels}, header.loopStart,
                                     header.loopEnd, dsp::SeamHalfWindow(header.rate));
  SeamLine(console, dsp::SeamText(seam));
  return {};
}

}  // namespace kwm
