// libFuzzer harness: the SDS dump header reader on arbitrary bytes.
#include "fuzz/copy_loop_reads.hpp"
#include "fuzz/memory_file.hpp"
#include "formats/sds_layout.hpp"

// Runs the SDS dump header reader on the input and checks that it ends with one of the listed
// codes; on success the width is at most kMaxSdsBits and the file sits just past the dump header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  platform::File file = fuzz::MemoryFile(data, size);
  SampleHeader header;
  ErrorCode code = ReadSdsHeader(file, header);
  FUZZ_CHECK(code == kOk || code == kCantRead || code == kNotSysexFile || code == kNotSdsFile ||
             code == kMissingEox || code == kIllegalFormat);
  if (code == kOk) {
    FUZZ_CHECK(header.bits <= kMaxSdsBits);
    FUZZ_CHECK(file.Position() == kDumpHeaderSize);
  }
  return 0;
}
