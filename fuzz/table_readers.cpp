// libFuzzer harness: every readable format of the format table on arbitrary bytes. The
// first byte picks the format, the rest is its file: the format's header reader, then the
// samples as the copy loop reads them through the format's block reader. A format added
// to the table is fuzzed here without being named.
#include "fuzz/copy_loop_reads.hpp"
#include "fuzz/memory_file.hpp"
#include "formats/format_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  if (size < 1) return 0;
  const FormatDescriptor* format = fuzz::ReadableFormat(data[0]);
  platform::File file = fuzz::MemoryFile(data + 1, size - 1);
  SampleHeader header;
  SmpExtras extras;
  if (format->readHeader(file, header, extras) != kOk) return 0;
  // A KWM header may state 0 channels (read as one); the data have at least one.
  FUZZ_CHECK(header.stored.channels >= 1);
  FUZZ_CHECK(header.bits <= 32);
  fuzz::ReadFormatSamples(file, header, format->stepSamples(header, 5000));
  return 0;
}
