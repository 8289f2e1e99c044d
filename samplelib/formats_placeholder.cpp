// Placeholder: the WAV, KWM and SMP files come with the formats work.
#include "samplelib/formats.hpp"
namespace kwm {
// Each reader here resets the header to its defaults and reports kIllegalFormat, and each writer
// writes nothing and reports kCantWrite.
ErrorCode ReadWavHeader(File&, SampleHeader& h) { InitSampleHeader(h); return kIllegalFormat; }
ErrorCode WriteWavHeader(File&, const SampleHeader&) { return kCantWrite; }
ErrorCode ReadKwmHeader(File&, SampleHeader& h) { InitSampleHeader(h); return kIllegalFormat; }
ErrorCode WriteKwmHeader(File&, const SampleHeader&) { return kCantWrite; }
// SmpExtras is left as it was.
ErrorCode ReadSmpHeader(File&, SampleHeader& h, SmpExtras&) { InitSampleHeader(h); return kIllegalFormat; }
ErrorCode WriteSmpHeader(File&, const SampleHeader&) { return kCantWrite; }
ErrorCode WriteSmpTrailer(File&, const SampleHeader&, const SmpExtras&) { return kCantWrite; }
ErrorCode WriteSmpFirstLoop(File&, const SampleHeader&) { return kCantWrite; }
}  // namespace kwm
