#pragma once
// The search for the best forward loop of a sample: the loop whose seam figure (see
// loop_seam.hpp) is highest among those at least minLength samples long inside a window.
//
// How it searches:
//  1. The window is the one given, or else the sustained part (sustained_part.hpp).
//  2. The period of the sound is estimated (period_estimate.hpp) from the channels' sum.
//  3. With a period P: every length near a whole number of periods (⌊mP⌋ and ⌈mP⌉ for
//     each m that fits) is tried at 24 start points spread over the window; the best start
//     is kept for each length. Without a period (noise): lengths on an even grid instead.
//  4. The dozen best lengths are refined: every start within half a period of their best
//     one, with lengths ±2; then single steps of the start and the end while one helps.
//  Candidates are judged by the seam figure itself, every channel and the worst counting,
//  so the waveform, its slope and its level must all match across the wrap. A window small
//  enough (pairs × 2W within exhaustiveLimit) is searched exhaustively instead.
// The work grows with the number of periods in the window (a fixed number of start
// points each): linearly in the sample's length.
#include <cstdint>

#include "dsp/loop_seam.hpp"
#include "dsp/sample_frames.hpp"
#include "dsp/sustained_part.hpp"

namespace kwm::dsp {

struct LoopSearch {
  int32_t rate = 44100;
  int64_t minLength = 2;  // end − start + 1 at least
  bool windowGiven = false;
  FrameRange window;  // loop start ≥ first, loop end ≤ last, when given
  int64_t exhaustiveLimit = 4'000'000;
};

struct FoundLoop {
  bool found = false;  // false: no loop of minLength fits the window
  int64_t start = 0;
  int64_t end = 0;
  Seam seam;
  double period = 0.0;  // the estimated period in samples; 0 when the sound has none
  FrameRange window;    // where the loop was looked for
};

template <class T>
FoundLoop FindLoop(const Frames<T>& frames, const LoopSearch& search);

// The best loop by trying every one in the window: for tests and tiny windows.
template <class T>
FoundLoop FindLoopExhaustively(const Frames<T>& frames, const LoopSearch& search);

}  // namespace kwm::dsp
