#pragma once
// Header readers and writers of the WAV, AIFF, KWM, SMP and FLAC files (SDS: sds_layout.hpp).
#include "platform/file.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"

namespace kwm {

using platform::File;

inline constexpr uint16_t kWavHeaderSize = 44;
inline constexpr uint16_t kSmpHeaderSize = 116;
inline constexpr uint16_t kSmpTrailerSize = 215;

ErrorCode ReadWavHeader(File& file, SampleHeader& header);
ErrorCode WriteWavHeader(File& file, const SampleHeader& header);

ErrorCode ReadAiffHeader(File& file, SampleHeader& header);

// FLAC: STREAMINFO and the Vorbis comments; the file is left after the metadata.
ErrorCode ReadFlacHeader(File& file, SampleHeader& header);

ErrorCode ReadKwmHeader(File& file, SampleHeader& header);
ErrorCode WriteKwmHeader(File& file, const SampleHeader& header);

ErrorCode ReadSmpHeader(File& file, SampleHeader& header, SmpExtras& extras);
ErrorCode WriteSmpHeader(File& file, const SampleHeader& header);
ErrorCode WriteSmpTrailer(File& file, const SampleHeader& header, const SmpExtras& extras);

}  // namespace kwm

namespace kwm {

// Rewrites the first loop (start, end, type code) in the trailer of an existing SMP file
// of header.length samples, for an in-place edit; the file position afterwards is
// unspecified. 0 or 21.
ErrorCode WriteSmpFirstLoop(File& file, const SampleHeader& header);

}  // namespace kwm
