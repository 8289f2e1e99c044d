#pragma once
// What a dump header can describe. Every byte of a System Exclusive message below its
// 0xF7 must stay under 0x80: a larger one is a status byte that ends the message at the
// sampler, which would then take the data packets for a different sample, or none.
#include <cstdint>
#include <vector>

#include "core/sample_header.hpp"
#include "core/text.hpp"

namespace kwm {

// Ends the run when the header cannot travel as a dump header: a width of 0 or above 28
// bits ("Illegal sample format (bits)."), or a period, length, loop point or loop type
// beyond its 7-bit groups ("Illegal format (source name).").
void CheckDumpLimits(const SampleHeader& header, uint16_t sampleNumber, const Text& sourceName);

// Files go out as consecutive numbers from firstNumber: ends the run, before anything is
// sent, when one would count past what a dump header carries.
void CheckSampleNumbers(uint16_t firstNumber, const std::vector<Text>& sourceNames);

}  // namespace kwm
