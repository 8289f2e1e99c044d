// The single pass gives, for every pair of layouts it takes, the bytes the block's split
// and pack give, over runs long and short, and touches no byte outside the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/sample_kernels.hpp"
#include "core/sample_recode.hpp"

namespace kwm::kernels {
namespace {

using Bytes = std::vector<uint8_t>;

// What the block's way makes of the same samples: split, sign turned, packed.
Bytes ThroughTheBlock(const uint8_t* raw, const RecodeLayouts& layouts, size_t n) {
  std::vector<uint16_t> words(n + 1), lows(n + 1);
  if (layouts.inFloat) {
    SplitFloats(raw, layouts.inStride, layouts.inBytes, layouts.inBigEndian, layouts.floatBits, n,
                words.data(), lows.data());
  } else {
    SplitIntegers(raw, layouts.inStride, layouts.inBytes, layouts.inBigEndian, n, words.data(),
                  lows.data());
  }
  if (layouts.flipSign) FlipWords(words.data(), n, 0x8000);
  Bytes out(n * layouts.outBytes + 1);
  const bool wide = layouts.inFloat || layouts.inBytes > 2;
  PackIntegers(words.data(), wide ? lows.data() : nullptr, layouts.outBytes,
               layouts.outBigEndian, n, out.data());
  out.resize(n * layouts.outBytes);
  return out;
}

// Floats that test the scaling's edges: full scale and past it, halves between two
// steps, the smallest magnitudes, infinities and not-a-number, then ordinary values.
std::vector<float> EdgeFloats(size_t n, unsigned seed) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> edges = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -1.5f, 0.999999f, -0.999999f,
                              std::nanf(""), -std::nanf(""), inf, -inf,
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::min(), 3e38f, -3e38f};
  for (int bits : {8, 16, 24}) {
    const float step = std::ldexp(1.0f, 1 - bits);
    edges.push_back(0.5f * step);   // a half: to even, 0
    edges.push_back(1.5f * step);   // a half: to even, 2
    edges.push_back(-2.5f * step);  // a half: to even, -2
    edges.push_back(1.0f - 0.5f * step);
  }
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> level(-1.1f, 1.1f);
  std::vector<float> values(n);
  for (size_t i = 0; i < n; ++i) values[i] = i < edges.size() ? edges[i] : level(random);
  return values;
}

struct Case {
  RecodeLayouts layouts;
  uint8_t channelOffset;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (uint8_t inBytes = 1; inBytes <= 4; ++inBytes) {
    for (uint8_t channels : {1, 2, 3}) {
      for (bool inBig : {false, true}) {
        for (uint8_t outBytes = 1; outBytes <= 4; ++outBytes) {
          for (bool outBig : {false, true}) {
            for (bool flip : {false, true}) {
              const auto stride = static_cast<uint8_t>(inBytes * channels);
              const RecodeLayouts layouts{inBytes,  stride, inBig, false, 24,
                                          outBytes, outBig, flip};
              cases.push_back({layouts, static_cast<uint8_t>((channels - 1) * inBytes)});
            }
          }
        }
      }
    }
  }
  for (uint8_t bits : {8, 16, 24}) {
    for (uint8_t outBytes = 1; outBytes <= 4; ++outBytes) {
      for (bool outBig : {false, true}) {
        for (bool flip : {false, true}) {
          cases.push_back({RecodeLayouts{4, 4, false, true, bits, outBytes, outBig, flip}, 0});
        }
      }
    }
  }
  return cases;
}

std::string Describe(const RecodeLayouts& s) {
  return std::string(s.inFloat ? "float" : "int") + std::to_string(s.inBytes) +
         (s.inBigEndian ? "be" : "le") + " every " + std::to_string(s.inStride) + " to " +
         std::to_string(s.outBytes) + (s.outBigEndian ? "be" : "le") +
         (s.flipSign ? " flipped" : "") + " (" + std::to_string(s.floatBits) + " bits)";
}

TEST(SampleRecode, EveryPairGivesTheBlocksBytes) {
  for (const Case& c : Cases()) {
    if (!RecodeSupported(c.layouts)) continue;
    for (size_t n : {size_t{1}, size_t{4}, size_t{7}, size_t{17}, size_t{100}, size_t{4099}}) {
      SCOPED_TRACE(Describe(c.layouts) + ", " + std::to_string(n) + " samples");
      // The frames end exactly where an allocation ends, so that a load past the last
      // sample's bytes meets the sanitizer; the output has guard bytes after it.
      const size_t frameBytes = c.layouts.inStride;
      const size_t inBytes = (n - 1) * frameBytes + c.layouts.inBytes;
      auto frames = std::make_unique<uint8_t[]>(c.channelOffset + inBytes);
      std::mt19937 random(static_cast<unsigned>(n * 31 + frameBytes));
      for (size_t i = 0; i < c.channelOffset + inBytes; ++i) {
        frames[i] = static_cast<uint8_t>(random());
      }
      if (c.layouts.inFloat) {
        const std::vector<float> values = EdgeFloats(n, static_cast<unsigned>(n));
        std::memcpy(frames.get(), values.data(), n * 4);
      }
      const uint8_t* raw = frames.get() + c.channelOffset;
      Bytes out(n * c.layouts.outBytes + 16, 0xA5);
      Recode(raw, c.layouts, n, out.data());
      const Bytes expected = ThroughTheBlock(raw, c.layouts, n);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
      EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(expected.size()), out.end(),
                              [](uint8_t b) { return b == 0xA5; }));
    }
  }
#if defined(__x86_64__)
  // Where the instructions are there, the common pairs take the pass, or it is never used.
  if (__builtin_cpu_supports("ssse3")) {
    EXPECT_TRUE(RecodeSupported(RecodeLayouts{3, 3, false, false, 24, 3, true, false}));
  }
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_TRUE(RecodeSupported(RecodeLayouts{4, 4, false, true, 24, 3, false, false}));
  }
#endif
}

}  // namespace
}  // namespace kwm::kernels
