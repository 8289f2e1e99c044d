#include "dsp/loop_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/period_estimate.hpp"
#include "dsp/squared_distance.hpp"

namespace kwm::dsp {
namespace {

constexpr int kStartPoints = 24;
constexpr size_t kRefinedLengths = 12;
constexpr int64_t kGridEvaluations = 2'000'000;
constexpr double kInfinite = std::numeric_limits<double>::infinity();
// Periods from 20 Hz up to a quarter of the rate.
constexpr double kLowestPitchHz = 20.0;
// Half the stretch of samples that aims a loop length at the waveform's phase.
constexpr int64_t kAimHalfWindow = 16;

// The samples of the window and W around it, per channel as floats, with running sums of
// their squares: the seam's signal sum costs two look-ups, its difference sum 2W steps
// that stop as soon as the candidate cannot beat the best one so far.
class Judge {
 public:
  template <class T>
  Judge(const Frames<T>& frames, const FrameRange& window, int64_t halfWindow)
      : count_(frames.Count()), halfWindow_(halfWindow) {
    offset_ = std::max<int64_t>(0, window.first - halfWindow);
    const int64_t stop = std::min(count_, window.last + halfWindow + 1);
    const auto size = static_cast<size_t>(stop - offset_);
    samples_.assign(static_cast<size_t>(frames.channels), std::vector<float>(size));
    energy_.assign(static_cast<size_t>(frames.channels), std::vector<double>(size + 1, 0.0));
    for (int c = 0; c < frames.channels; ++c) {
      std::vector<float>& x = samples_[static_cast<size_t>(c)];
      std::vector<double>& e = energy_[static_cast<size_t>(c)];
      for (size_t i = 0; i < size; ++i) {
        const double v = frames.At(offset_ + static_cast<int64_t>(i), c);
        x[i] = static_cast<float>(v);
        e[i + 1] = e[i] + v * v;
      }
    }
  }

  // The worst channel's Σ signal² / Σ difference² for the loop from start to end: kInfinite
  // when no difference, and anything at or below `beat` when it cannot exceed it.
  double Ratio(int64_t start, int64_t end, double beat) const {
    const int64_t low = std::max({-halfWindow_, -start, -(end + 1)});
    const int64_t high = std::min({halfWindow_ - 1, count_ - 1 - start, count_ - 2 - end});
    if (high < low) return 0.0;
    const auto n = static_cast<size_t>(high - low + 1);
    const auto a = static_cast<size_t>(start + low - offset_);
    const auto b = static_cast<size_t>(end + 1 + low - offset_);
    double worst = kInfinite;
    for (size_t c = 0; c < samples_.size(); ++c) {
      const float* x = samples_[c].data();
      const double signal = energy_[c][a + n] - energy_[c][a];
      const double limit = beat > 0.0 ? signal / beat : kInfinite;
      double difference = 0.0;
      for (size_t i = 0; i < n; i += 32) {
        difference += SquaredDistance(x + a + i, x + b + i, std::min<size_t>(32, n - i));
        if (difference > limit) return 0.0;
      }
      const double ratio = difference > 0.0 ? signal / difference : kInfinite;
      worst = std::min(worst, ratio);
      if (worst <= beat) return worst;
    }
    return worst;
  }

  // Σ over the channels of Σ (x[start+k] − x[end+1+k])², k = −half … half−1 (clipped to
  // the samples held):
  // the difference alone, unpruned, for aiming a length.
  double Difference(int64_t start, int64_t end, int64_t half) const {
    // Within the samples held: the window and W around it.
    const auto held = static_cast<int64_t>(samples_.front().size());
    const int64_t low = std::max({-half, offset_ - start, offset_ - (end + 1)});
    const int64_t high = std::min({half - 1, offset_ + held - 1 - start, offset_ + held - 2 - end});
    if (high < low) return 0.0;
    double sum = 0.0;
    for (const std::vector<float>& x : samples_) {
      sum += SquaredDistance(x.data() + (start + low - offset_), x.data() + (end + 1 + low - offset_),
                             static_cast<size_t>(high - low + 1));
    }
    return sum;
  }

  // The channels' sum over the window, for the period estimate.
  std::vector<float> Sum(const FrameRange& window) const {
    std::vector<float> sum(static_cast<size_t>(window.Size()), 0.0f);
    for (const std::vector<float>& x : samples_) {
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += x[static_cast<size_t>(window.first - offset_) + i];
    }
    return sum;
  }

 private:
  int64_t count_;
  int64_t halfWindow_;
  int64_t offset_ = 0;
  std::vector<std::vector<float>> samples_;
  std::vector<std::vector<double>> energy_;
};

struct Candidate {
  double ratio = -1.0;
  int64_t start = 0;
  int64_t length = 0;
};

class Search {
 public:
  Search(const Judge& judge, const FrameRange& window, int64_t minLength)
      : judge_(judge), window_(window), minLength_(minLength) {}

  // Keeps the pair when it is the best so far.
  void Try(int64_t start, int64_t length, Candidate& best) const {
    if (length < minLength_ || start < window_.first || start + length - 1 > window_.last) return;
    const double ratio = judge_.Ratio(start, start + length - 1, best.ratio);
    if (ratio > best.ratio) best = {ratio, start, length};
  }

  // Every length given by `lengths` at the start points; the best start for each.
  template <class Lengths>
  std::vector<Candidate> ByLength(Lengths lengths) const {
    std::vector<Candidate> found;
    const int64_t lastStart = window_.last - minLength_ + 1;
    const int64_t spread = lastStart - window_.first;
    const int points = static_cast<int>(std::min<int64_t>(kStartPoints, spread + 1));
    lengths([&](int64_t length) {
      Candidate best;
      for (int p = 0; p < points; ++p) {
        const int64_t start = window_.first + (points > 1 ? spread * p / (points - 1) : 0);
        Try(start, length, best);
      }
      if (best.ratio >= 0.0) found.push_back(best);
    });
    return found;
  }

  // For every whole number m of periods that fits, at each start point: the length near
  // m·period where the wrap meets the waveform in phase, aimed from the difference at
  // three lengths (the difference follows a − b·cos(2π(L − L*)/period), which three
  // values solve for L*): first a quarter period either side, which finds L* anywhere
  // within half a period, then one sample either side of that, which puts it on the dip
  // of a waveform richer than a sine. The best start for each m. Aiming at each start
  // point finds the length a drifting or vibrating pitch needs there, which a length
  // fixed for all start points (or an estimate of the period off by a fraction) misses.
  std::vector<Candidate> ByPeriods(double period, int64_t longest) const {
    std::vector<Candidate> found;
    const int64_t lastStart = window_.last - minLength_ + 1;
    const int64_t spread = lastStart - window_.first;
    const int points = static_cast<int>(std::min<int64_t>(kStartPoints, spread + 1));
    const int64_t quarter = std::max<int64_t>(1, std::llround(period / 4.0));
    const int64_t reach = static_cast<int64_t>(period / 2.0) + 1;
    // The wide aim compares a whole period, so that the sum follows the cosine.
    const int64_t cycle = std::max<int64_t>(kAimHalfWindow, std::llround(period / 2.0));
    for (auto m = static_cast<int64_t>(std::max(1.0, std::floor(static_cast<double>(minLength_) / period)));
         static_cast<double>(m) * period <= static_cast<double>(longest) + 1.0; ++m) {
      const int64_t middle = std::llround(static_cast<double>(m) * period);
      Candidate best;
      for (int p = 0; p < points; ++p) {
        const int64_t start = window_.first + (points > 1 ? spread * p / (points - 1) : 0);
        if (start + middle + reach > window_.last + 1) break;
        int64_t length = Aim(start, middle, quarter, period, cycle);
        length = std::clamp(length, middle - reach, middle + reach);
        length = Aim(start, length, 1, period, kAimHalfWindow);
        Try(start, length, best);
      }
      if (best.ratio >= 0.0) found.push_back(best);
    }
    return found;
  }

  // The length near `length` where the difference (over 2·half samples) dips, from its
  // values `step` either side.
  int64_t Aim(int64_t start, int64_t length, int64_t step, double period, int64_t half) const {
    if (length - step < 1) return length;
    const double omega = 2.0 * std::numbers::pi / period * static_cast<double>(step);
    const double before = judge_.Difference(start, start + length - step - 1, half);
    const double at = judge_.Difference(start, start + length - 1, half);
    const double after = judge_.Difference(start, start + length + step - 1, half);
    const double turn = std::atan2((after - before) * (1.0 - std::cos(omega)),
                                   (after + before - 2.0 * at) * std::sin(omega));
    return length - std::llround(turn / omega * static_cast<double>(step));
  }

  // The best candidates refined: starts within `reach`, lengths within `stretch`, then
  // single steps while one helps.
  Candidate Refine(std::vector<Candidate> found, int64_t reach, int64_t stretch) const {
    const size_t keep = std::min(kRefinedLengths, found.size());
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                      [](const Candidate& x, const Candidate& y) { return x.ratio > y.ratio; });
    Candidate best;
    for (size_t i = 0; i < keep; ++i) {
      const Candidate c = found[i];
      Candidate local = c;
      for (int64_t start = c.start - reach; start <= c.start + reach; ++start) {
        for (int64_t length = c.length - stretch; length <= c.length + stretch; ++length) {
          Try(start, length, local);
        }
      }
      Climb(local);
      if (local.ratio > best.ratio) best = local;
    }
    return best;
  }

  void Climb(Candidate& c) const {
    for (bool moved = true; moved && !std::isinf(c.ratio);) {
      const Candidate before = c;
      Try(c.start - 1, c.length + 1, c);  // start earlier, same end
      Try(c.start + 1, c.length - 1, c);  // start later
      Try(c.start, c.length - 1, c);      // end earlier
      Try(c.start, c.length + 1, c);      // end later
      moved = c.ratio > before.ratio;
    }
  }

  Candidate Everything() const {
    Candidate best;
    for (int64_t start = window_.first; start + minLength_ - 1 <= window_.last; ++start) {
      for (int64_t length = minLength_; start + length - 1 <= window_.last; ++length) {
        Try(start, length, best);
        if (std::isinf(best.ratio)) return best;
      }
    }
    return best;
  }

 private:
  const Judge& judge_;
  FrameRange window_;
  int64_t minLength_;
};

template <class T>
FrameRange ChosenWindow(const Frames<T>& frames, const LoopSearch& search) {
  const int64_t count = frames.Count();
  if (!search.windowGiven) return SustainedPart(frames, search.rate, search.minLength);
  return {std::max<int64_t>(0, search.window.first), std::min(count - 1, search.window.last)};
}

int64_t PairCount(int64_t windowSize, int64_t minLength) {
  const int64_t spare = windowSize - minLength + 1;  // starts that leave room
  return spare > 0 ? spare * (spare + 1) / 2 : 0;
}

template <class T>
FoundLoop Finish(const Frames<T>& frames, const LoopSearch& search, FoundLoop loop,
                 const Candidate& best) {
  if (best.ratio < 0.0) return loop;
  loop.found = true;
  loop.start = best.start;
  loop.end = best.start + best.length - 1;
  loop.seam = SeamOf(frames, loop.start, loop.end, SeamHalfWindow(search.rate));
  return loop;
}

}  // namespace

template <class T>
FoundLoop FindLoop(const Frames<T>& frames, const LoopSearch& search) {
  FoundLoop loop;
  loop.window = ChosenWindow(frames, search);
  const int64_t minLength = std::max<int64_t>(2, search.minLength);
  if (frames.channels < 1 || loop.window.Size() < minLength) return loop;
  const int64_t halfWindow = SeamHalfWindow(search.rate);
  if (PairCount(loop.window.Size(), minLength) * 2 * halfWindow <= search.exhaustiveLimit) {
    return FindLoopExhaustively(frames, search);
  }
  const Judge judge(frames, loop.window, halfWindow);
  const Search searcher(judge, loop.window, minLength);

  const std::vector<float> sum = judge.Sum(loop.window);
  loop.period = EstimatePeriod(sum, std::max<int64_t>(2, search.rate / 4000),
                               static_cast<int64_t>(search.rate / kLowestPitchHz));
  const int64_t longest = loop.window.Size();
  std::vector<Candidate> found;
  int64_t reach = 0;
  int64_t stretch = 2;
  if (loop.period > 0.0) {
    const double period = loop.period;
    found = searcher.ByPeriods(period, longest);
    reach = static_cast<int64_t>(std::ceil(period / 2.0));
  } else {
    const int64_t lengths = longest - minLength + 1;
    const int64_t step =
        std::max<int64_t>(1, lengths * kStartPoints / std::max<int64_t>(1, kGridEvaluations));
    found = searcher.ByLength([&](auto each) {
      for (int64_t length = minLength; length <= longest; length += step) each(length);
    });
    reach = std::min<int64_t>(32, longest - minLength);
    stretch = std::max<int64_t>(2, step / 2);
  }
  return Finish(frames, search, loop, searcher.Refine(std::move(found), reach, stretch));
}

template <class T>
FoundLoop FindLoopExhaustively(const Frames<T>& frames, const LoopSearch& search) {
  FoundLoop loop;
  loop.window = ChosenWindow(frames, search);
  const int64_t minLength = std::max<int64_t>(2, search.minLength);
  if (frames.channels < 1 || loop.window.Size() < minLength) return loop;
  const Judge judge(frames, loop.window, SeamHalfWindow(search.rate));
  return Finish(frames, search, loop, Search(judge, loop.window, minLength).Everything());
}

template FoundLoop FindLoop(const Frames<int32_t>&, const LoopSearch&);
template FoundLoop FindLoop(const Frames<float>&, const LoopSearch&);
template FoundLoop FindLoopExhaustively(const Frames<int32_t>&, const LoopSearch&);
template FoundLoop FindLoopExhaustively(const Frames<float>&, const LoopSearch&);

}  // namespace kwm::dsp
