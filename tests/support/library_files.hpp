#pragma once
// Whole sample files read, written and converted with the library's header readers and
// writers, the block codec and the SDS packet writer, in the order of the converter's
// copy loop. Test-only: real files written by the library, to compare with other tools.
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/sample_header.hpp"

namespace kwm::test {

// The format tag of a path: its extension, upper-cased.
FormatTag TagOfPath(const std::string& path);

// Writes a sample file whose format follows the path's extension; words are the samples
// as the format stores them (offset binary or two's complement, left-justified).
ErrorCode WriteSampleFile(const std::string& path, const SampleHeader& header,
                          const std::vector<uint16_t>& words);

// Reads a whole sample file: its header and its words as the format stores them.
ErrorCode ReadSampleFile(const std::string& path, SampleHeader& header,
                         std::vector<uint16_t>& words);

// The sample value of a stored word as a signed 16-bit number, whatever the format's
// sign convention.
int16_t SignalOf(uint16_t word, const FormatTag& tag, uint8_t bits);
// The stored word of a signed 16-bit value in a format.
uint16_t WordOf(int16_t signal, const FormatTag& tag, uint8_t bits);

// newBits 0 keeps the source width; another value narrows the samples to it. An SDS
// destination gets at least 8 bits, an SMP destination always 16.
ErrorCode ConvertWithLibrary(const std::string& source, const std::string& destination,
                             uint8_t newBits = 0);

}  // namespace kwm::test
