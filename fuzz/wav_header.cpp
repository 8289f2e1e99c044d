// libFuzzer harness: the WAV header reader on arbitrary bytes, then the sample data of a
// file as the copy loop reads it (one channel and the mix of several).
#include "fuzz/copy_loop_reads.hpp"
#include "fuzz/memory_file.hpp"
#include "formats/formats.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  platform::File file = fuzz::MemoryFile(data, size);
  SampleHeader header;
  ErrorCode code = ReadWavHeader(file, header);
  FUZZ_CHECK(code == kOk || code == kCantRead || code == kNotRiffFile || code == kNotWaveFile ||
             code == kMissingFmt || code == kMissingData || code == kNotPcm ||
             code == kIllegalFormat || code == kSourceTooLong);
  if (code != kOk) return 0;
  FUZZ_CHECK(header.channels >= 1 && header.channels == header.stored.channels);
  FUZZ_CHECK(header.bits >= 1 && header.bits <= 32);
  FUZZ_CHECK(header.stored.bytes >= 1 && header.stored.bytes <= 8);
  FUZZ_CHECK(file.Position() >= 12);
  FUZZ_CHECK(header.name.view().find('\0') == std::string_view::npos);  // INAM ends at a NUL
  fuzz::ReadRawSamples(file, header);
  return 0;
}
