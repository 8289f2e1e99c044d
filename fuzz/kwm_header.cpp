// libFuzzer harness: the KWM header reader on arbitrary bytes, then the sample data as
// the copy loop reads it.
#include "fuzz/copy_loop_reads.hpp"
#include "fuzz/memory_file.hpp"
#include "formats/formats.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  platform::File file = fuzz::MemoryFile(data, size);
  SampleHeader header;
  ErrorCode code = ReadKwmHeader(file, header);
  FUZZ_CHECK(code == kOk || code == kCantRead || code == kNotKwmFile || code == kUnknownKwmVersion ||
             code == kIllegalFormat || code == kSourceTooLong);
  if (code == kOk) fuzz::ReadRawSamples(file, header);
  return 0;
}
