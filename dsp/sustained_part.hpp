#pragma once
// Where a sound sustains: past its attack, where the level has settled, and before it
// falls away. The loop search looks there when it is given no window.
#include <cstdint>

#include "dsp/sample_frames.hpp"

namespace kwm::dsp {

struct FrameRange {
  int64_t first = 0;
  int64_t last = -1;  // inclusive; last < first: empty
  int64_t Size() const { return last >= first ? last - first + 1 : 0; }
};

// The rule, on the level of 10 ms parts (the RMS of the loudest channel in each):
//  - a part is steady when its level is within 1 dB of the next part's and no more than
//    30 dB below the loudest part;
//  - the sustained part is the longest run of steady parts that starts at or after the
//    loudest part (the attack ends at the peak of the level);
//  - a run shorter than minLength samples, or none, gives the middle half of the sample
//    (from a quarter to three quarters), or the whole sample when even that is shorter.
template <class T>
FrameRange SustainedPart(const Frames<T>& frames, int32_t rate, int64_t minLength);

}  // namespace kwm::dsp
