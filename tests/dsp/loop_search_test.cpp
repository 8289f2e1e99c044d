// The loop search on sounds made in code: the seam it reaches on tones of every kind,
// honest figures for noise, the window it keeps to, and the heuristic against trying
// every loop of short sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/loop_search.hpp"
#include "dsp/sustained_part.hpp"
#include "tests/support/loop_signals.hpp"

namespace kwm::dsp {
namespace {

using test::MakeSound;
using test::Sound;
using test::View;
using test::Voice;

struct ToneCase {
  std::string name;
  Sound sound;
  double minSeamDb;
};

Voice Tone(double frequency) {
  Voice v;
  v.frequency = frequency;
  return v;
}

Sound Mono(Voice v, uint8_t bits = 16) {
  Sound s;
  s.bits = bits;
  s.channels = {v};
  return s;
}

Sound WithNoise() {
  Voice v = Tone(261.63);
  v.noiseDb = 20.0 * std::log10(0.5 / std::sqrt(2.0)) - 40.0;  // 40 dB below the tone
  return Mono(v);
}

Sound Vibrato() {
  Voice v = Tone(261.63);
  v.vibratoHz = 5.0;
  v.vibratoDepth = 0.01;
  Sound s = Mono(v);
  s.seconds = 2.0;
  return s;
}

Sound Decaying() {
  Voice v = Tone(261.63);
  v.decayDbPerSecond = 1.0;
  return Mono(v);
}

Sound StereoFifth() {
  Sound s = Mono(Tone(261.63));
  s.channels.push_back(Tone(261.63 * 1.5));  // a common period of 337.12 samples
  return s;
}

LoopSearch Search(const Sound& sound, double minMs = 500.0) {
  LoopSearch search;
  search.rate = sound.rate;
  search.minLength = static_cast<int64_t>(std::llround(minMs * sound.rate / 1000.0));
  return search;
}

TEST(LoopSearch, TonesOfEveryKindLoopWithoutAClick) {
  // The tone's period (168.56 samples) is no whole number: the loop must add up many.
  const std::vector<ToneCase> cases = {
      {"16-bit tone", Mono(Tone(261.63)), 60.0},
      {"24-bit tone", Mono(Tone(261.63), 24), 60.0},
      {"8-bit tone", Mono(Tone(261.63), 8), 35.0},
      {"tone with noise 40 dB below", WithNoise(), 30.0},
      {"tone with vibrato", Vibrato(), 40.0},
      {"slowly decaying tone", Decaying(), 20.0},
      {"stereo, the channels a fifth apart", StereoFifth(), 50.0},
  };
  for (const ToneCase& c : cases) {
    const std::vector<int32_t> samples = MakeSound(c.sound);
    const auto channels = static_cast<int>(c.sound.channels.size());
    const LoopSearch search = Search(c.sound);
    const FoundLoop loop = FindLoop(View(samples, channels), search);
    ASSERT_TRUE(loop.found) << c.name;
    EXPECT_GE(loop.end - loop.start + 1, search.minLength) << c.name;
    EXPECT_GE(loop.start, loop.window.first) << c.name;
    EXPECT_LE(loop.end, loop.window.last) << c.name;
    EXPECT_TRUE(loop.seam.perfect || loop.seam.db >= c.minSeamDb)
        << c.name << ": " << SeamText(loop.seam);
    // The figure reported is the one the seam module gives for the loop.
    const Seam again = SeamOf(View(samples, channels), loop.start, loop.end,
                              SeamHalfWindow(c.sound.rate));
    EXPECT_EQ(again.perfect, loop.seam.perfect);
    EXPECT_EQ(again.db, loop.seam.db);
  }
}

TEST(LoopSearch, PeriodIsEstimatedToAFractionOfASample) {
  const Sound sound = Mono(Tone(261.63));
  const FoundLoop loop = FindLoop(View(MakeSound(sound), 1), Search(sound));
  EXPECT_NEAR(loop.period, 44100.0 / 261.63, 0.01);
}

TEST(LoopSearch, VibratoLoopSpansWholeVibratoCycles) {
  // 5 Hz: 8820 samples a cycle. A loop between two points of the same pitch half a cycle
  // apart would carry a kink in the vibrato; whole cycles also give the best seam.
  const Sound sound = Vibrato();
  const FoundLoop loop = FindLoop(View(MakeSound(sound), 1), Search(sound));
  const double cycles = static_cast<double>(loop.end - loop.start + 1) * 5.0 / sound.rate;
  EXPECT_NEAR(cycles, std::round(cycles), 0.1) << cycles;
  EXPECT_GE(loop.seam.db, 70.0);
}

TEST(LoopSearch, DecayingToneTakesAShortLoop) {
  // The level falls along the loop: every extra period costs seam.
  const Sound sound = Decaying();
  const LoopSearch search = Search(sound);
  const FoundLoop loop = FindLoop(View(MakeSound(sound), 1), search);
  EXPECT_LT(loop.end - loop.start + 1, search.minLength + 44100 / 20);
}

TEST(LoopSearch, StereoLoopFollowsThePeriodBothChannelsShare) {
  // The left channel alone repeats every 168.56 samples, the right every 112.37; only
  // whole multiples of 337.12 suit both.
  const Sound sound = StereoFifth();
  const FoundLoop loop = FindLoop(View(MakeSound(sound), 2), Search(sound));
  const double periods = static_cast<double>(loop.end - loop.start + 1) / (2 * 44100 / 261.63);
  EXPECT_NEAR(periods, std::round(periods), 0.01) << periods;
}

TEST(LoopSearch, NoiseGetsAnHonestLowSeam) {
  Voice v;
  v.frequency = 0.0;
  v.noiseDb = -12.0;
  const Sound sound = Mono(v);
  const FoundLoop loop = FindLoop(View(MakeSound(sound), 1), Search(sound));
  ASSERT_TRUE(loop.found);
  EXPECT_EQ(loop.period, 0.0);
  EXPECT_LT(loop.seam.db, 15.0);
  EXPECT_TRUE(SeamNeedsCrossfade(loop.seam));
}

TEST(LoopSearch, GivenWindowHoldsTheLoopAndTooSmallAWindowFindsNone) {
  const Sound sound = Mono(Tone(261.63));
  const std::vector<int32_t> samples = MakeSound(sound);
  LoopSearch search = Search(sound, 100.0);
  search.windowGiven = true;
  search.window = {30000, 40000};
  const FoundLoop loop = FindLoop(View(samples, 1), search);
  ASSERT_TRUE(loop.found);
  EXPECT_GE(loop.start, 30000);
  EXPECT_LE(loop.end, 40000);
  EXPECT_GE(loop.seam.db, 60.0);
  search.window = {30000, 30000 + search.minLength - 2};
  EXPECT_FALSE(FindLoop(View(samples, 1), search).found);
}

TEST(LoopSearch, FoundSeamIsWithinOneDecibelOfTheBestOfEveryLoop) {
  // Short sounds at 8 kHz, searched with the heuristic alone, against every loop of at
  // least 100 ms in the whole sound.
  auto shortOf = [](Sound s) {
    s.rate = 8000;
    s.seconds = 0.3;
    return s;
  };
  Voice noisy = Tone(261.63);
  noisy.noiseDb = -50.0;
  Voice vibrato = Tone(261.63);
  vibrato.vibratoHz = 20.0;
  vibrato.vibratoDepth = 0.01;
  Voice decaying = Tone(261.63);
  decaying.decayDbPerSecond = 6.0;
  const std::vector<ToneCase> cases = {
      {"tone", shortOf(Mono(Tone(261.63))), 0},
      {"low tone", shortOf(Mono(Tone(61.7))), 0},
      {"8-bit tone", shortOf(Mono(Tone(261.63), 8)), 0},
      {"tone with noise", shortOf(Mono(noisy)), 0},
      {"vibrato", shortOf(Mono(vibrato)), 0},
      {"decaying", shortOf(Mono(decaying)), 0},
      {"stereo", shortOf(StereoFifth()), 0},
  };
  for (const ToneCase& c : cases) {
    const std::vector<int32_t> samples = MakeSound(c.sound);
    const auto channels = static_cast<int>(c.sound.channels.size());
    LoopSearch search = Search(c.sound, 100.0);
    search.windowGiven = true;
    // W (16) kept clear of the ends: every loop is judged on its whole window.
    search.window = {16, static_cast<int64_t>(samples.size() / c.sound.channels.size()) - 17};
    search.exhaustiveLimit = 0;
    const FoundLoop found = FindLoop(View(samples, channels), search);
    const FoundLoop best = FindLoopExhaustively(View(samples, channels), search);
    ASSERT_TRUE(found.found && best.found) << c.name;
    if (best.seam.perfect) {
      EXPECT_TRUE(found.seam.perfect) << c.name << ": " << SeamText(found.seam);
    } else if (!found.seam.perfect) {
      EXPECT_GE(found.seam.db, best.seam.db - 1.0)
          << c.name << ": " << SeamText(found.seam) << " against " << SeamText(best.seam);
    }
  }
}

TEST(SustainedPart, SkipsTheAttackAndTheRelease) {
  // 100 ms rising, an overshoot falling for 50 ms, steady up to 1.2 s, then silence.
  constexpr int32_t kRate = 8000;
  std::vector<int32_t> x;
  for (int32_t n = 0; n < 28 * kRate / 10; ++n) {
    const double t = static_cast<double>(n) / kRate;
    double level = 1.0;
    if (t < 0.1) level = t / 0.1 * 2.0;
    else if (t < 0.15) level = 2.0 - (t - 0.1) / 0.05;
    else if (t >= 1.2) level = 0.0;
    x.push_back(static_cast<int32_t>(std::lround(8000.0 * level * std::sin(2 * 3.14159265 * 200 * t))));
  }
  const FrameRange part = SustainedPart(View(x, 1), kRate, 800);
  EXPECT_GE(part.first, 15 * kRate / 100 - kRate / 100);
  EXPECT_LE(part.first, 15 * kRate / 100 + kRate / 50);
  EXPECT_GE(part.last, 12 * kRate / 10 - kRate / 50);
  EXPECT_LE(part.last, 12 * kRate / 10);
}

TEST(SustainedPart, NoSteadyPartGivesTheMiddleHalf) {
  // Falls 2 dB every 10 ms: nowhere steady.
  Voice v = Tone(440.0);
  v.decayDbPerSecond = 200.0;
  v.level = 0.9;
  Sound s = Mono(v);
  s.seconds = 0.2;
  s.rate = 8000;
  const std::vector<int32_t> x = MakeSound(s);
  const FrameRange part = SustainedPart(View(x, 1), 8000, 100);
  EXPECT_EQ(part.first, 400);
  EXPECT_EQ(part.last, 1199);
  // A loop longer than the middle half gets the whole sample.
  const FrameRange whole = SustainedPart(View(x, 1), 8000, 900);
  EXPECT_EQ(whole.first, 0);
  EXPECT_EQ(whole.last, 1599);
}

}  // namespace
}  // namespace kwm::dsp
