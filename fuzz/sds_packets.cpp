// libFuzzer harness: an SDS file read as the copy loop reads it, the dump header and
// then one data packet per step until the sample is complete or a packet fails.
#include "fuzz/copy_loop_reads.hpp"
#include "fuzz/memory_file.hpp"
#include "formats/sds_layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  platform::File file = fuzz::MemoryFile(data, size);
  SampleHeader header;
  if (ReadSdsHeader(file, header) == kOk) fuzz::ReadSdsSamples(file, header);
  return 0;
}
