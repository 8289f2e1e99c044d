// libFuzzer harness: the SMP header reader (header, then the trailer after the data) on
// arbitrary bytes, then the sample data as the copy loop reads it.
#include "fuzz/copy_loop_reads.hpp"
#include "fuzz/memory_file.hpp"
#include "formats/formats.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  platform::File file = fuzz::MemoryFile(data, size);
  SampleHeader header;
  SmpExtras extras;
  ErrorCode code = ReadSmpHeader(file, header, extras);
  FUZZ_CHECK(code == kOk || code == kCantRead || code == kNotSmpFile || code == kUnknownSmpVersion ||
             code == kSourceTooLong);
  if (code != kOk) return 0;
  FUZZ_CHECK(file.Position() == kSmpHeaderSize);
  fuzz::ReadRawSamples(file, header);
  return 0;
}
