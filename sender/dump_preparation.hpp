#pragma once
// What kwmsend settles before each dump, which its driver and the page's sending both run:
// the channel and numbers of the run, a file's header read and checked whole, and the dump
// header that file goes out with.
#include <cstdint>
#include <vector>

#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "platform/file.hpp"
#include "sds/extended_header.hpp"

namespace kwm {

// Samples per read from a source that is not SDS, and per step of the copy.
inline constexpr uint16_t kSendBlockSamples = 600;

struct DumpNumbers {
  uint8_t channel = 0;            // 0 to 15
  std::vector<uint16_t> numbers;  // every file's sample number, in order
};

// The dump always carries the command line's channel and number, or channel 0 (shown as
// 1) and number 0: never those stored in the file. Later files count the number up, or
// each takes its own from its name. A number no dump header carries stops the run. The
// options then state the channel and a number, so that every dump header carries them.
Result<DumpNumbers> SettleDumpNumbers(Options& options, const std::vector<Text>& sourceNames);

// The file to send, open, with the header its format's reader gave.
struct DumpSource {
  Text name;
  FormatTag tag;
  platform::File file;
  SampleHeader header;
  SmpExtras extras;         // defaults: the sender keeps nothing of an SMP file's extras
  uint16_t blockSize = 0;   // samples per read: one packet's worth from an SDS source
};

// Opens the named file and reads its header. A dump states its length before the data: a
// file without all of them is refused before anything goes out, never sent as if it were
// whole (a pipe's length is not known before it is read; its reads still fail the dump).
Outcome OpenDumpSource(const Text& name, DumpSource& source);

// The dump header the source goes out with: its channel choice and float width as the
// options say, the rate, the edits, on the sample number; stops the run when no dump
// header of the kind can describe it.
Result<SampleHeader> DumpHeaderOf(const Options& options, DumpSource& source,
                                  uint16_t sampleNumber, DumpHeaderKind kind);

}  // namespace kwm
