#pragma once
// Small sample files built byte by byte, and runners for the converter.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {

using Bytes = std::vector<unsigned char>;

// Appends value as n little-endian bytes.
void PutLittleEndian(Bytes& bytes, uint32_t value, int n);
void PutText(Bytes& bytes, const std::string& text);

// A canonical WAV file around the given data; dataSize is what the header announces
// (by default the size of data).
Bytes WavFile(int bits, int channels, int rate, const Bytes& data, int64_t dataSize = -1);
// 16-bit mono samples, two's complement.
Bytes Wav16(const std::vector<int16_t>& samples, int rate = 22050);
// Raw data of 16-bit samples, little-endian.
Bytes Words(const std::vector<int16_t>& samples);
// n different 16-bit samples.
std::vector<int16_t> Ramp(int n);

// A KWM file: header as the format lays it out, then the data as given.
Bytes KwmFile(const std::string& name, const std::string& note, int bits, int32_t length,
              const Bytes& data, int number = 0);
// An SDS file: dump header for `length` samples of `bits` bits, then `packets` data
// packets of zero data bytes.
Bytes SdsFile(int bits, int32_t length, int packets);

// The three banner lines, each ended.
std::string Banner();
// Runs build/kwm in the directory; checks the output holds no escape sequence.
RunResult Kwm(const TempDir& dir, const std::vector<std::string>& arguments);

// Entries of a directory in the order the directory gives them.
std::vector<std::string> DirectoryOrder(const std::string& path);

}  // namespace kwm::test
