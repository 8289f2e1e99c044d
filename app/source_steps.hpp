#pragma once
// How kwm and kwmsend take a source file: its header, and the samples per step of its
// copy (one SDS data packet's worth for an SDS source, a fixed block for the raw formats).
#include <cstdint>
#include <string_view>

#include "app/options.hpp"
#include "app/stop.hpp"
#include "platform/file.hpp"
#include "core/codec.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"

namespace kwm {

// Reads the source's header with the reader of its tag's format; the SMP reader fills
// the extras, for the others they get their defaults. A source whose format holds no note
// gets noteWhenNone. A failed read stops the run with its message. Gives the samples per
// step as the format takes them: for an SDS source those of one data packet, for the raw
// formats rawBlockSize.
Result<uint16_t> ReadSourceHeader(const FormatTag& sourceTag, platform::File& source,
                                  SampleHeader& sourceHeader, SmpExtras& extras,
                                  uint16_t rawBlockSize, const Text& sourceName,
                                  std::string_view noteWhenNone = kDefaultNote);

// The source as the options take it: float samples become integers of the /FORMAT width
// when given; of a source of several channels /MONO picks one or the mix, and without it
// the run stops with the message that says so.
Outcome SettleSource(const Options& options, const FormatTag& sourceTag, SampleHeader& sourceHeader,
                     const Text& sourceName);

}  // namespace kwm
