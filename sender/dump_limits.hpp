#pragma once
// What a dump header can describe. Every byte of a System Exclusive message below its
// 0xF7 must stay under 0x80: a larger one is a status byte that ends the message at the
// sampler, which would then take the data packets for a different sample, or none.
#include <cstdint>
#include <vector>

#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "sds/extended_header.hpp"

namespace kwm {

// Stops the run when the header cannot travel as a dump header of that kind: a width of 0
// or above 28 bits ("Illegal sample format (bits)."), or a field beyond what the header
// states ("Illegal format (source name)."): for the standard header a period, length,
// loop point or loop type beyond its 7-bit groups (lengths up to 2,097,151), for the
// extended one a rate above 268,435,455 Hz or a negative length or loop point.
Outcome CheckDumpLimits(const SampleHeader& header, uint16_t sampleNumber, const Text& sourceName,
                        DumpHeaderKind kind = DumpHeaderKind::kStandard);

// Every file's sample number, in order: consecutive from /NUMBER (0 without it), or with
// /NUMBER FROM-NAME the leading digits of each file's own name ("007 PIANO.WAV" is 7).
// Stops the run, before anything is sent, when a number would be above what a dump header
// carries, or a name that should give one starts with no digit.
Result<std::vector<uint16_t>> SampleNumbers(const Options& options,
                                            const std::vector<Text>& sourceNames);

}  // namespace kwm
