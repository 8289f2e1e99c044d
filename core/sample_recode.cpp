#include "core/sample_recode.hpp"

#include <algorithm>

#include "core/sample_kernels.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define KWM_RECODE_X86 1
#endif

namespace kwm::kernels {
namespace {

// The way through the block's split and pack, a few samples at a time: the ends of runs
// the vector passes leave over, and the result those passes must equal.
void RecodeBySplitting(const uint8_t* raw, const RecodeLayouts& layouts, size_t n, uint8_t* out) {
  constexpr size_t kRun = 64;
  uint16_t words[kRun];
  uint16_t lows[kRun] = {};
  const bool wide = layouts.inFloat || layouts.inBytes > 2;
  for (size_t at = 0; at < n; at += kRun) {
    const size_t m = std::min(kRun, n - at);
    const uint8_t* from = raw + at * layouts.inStride;
    if (layouts.inFloat) {
      SplitFloats(from, layouts.inStride, layouts.inBytes, layouts.inBigEndian, layouts.floatBits,
                  m, words, lows);
    } else {
      SplitIntegers(from, layouts.inStride, layouts.inBytes, layouts.inBigEndian, m, words, lows);
    }
    if (layouts.flipSign) FlipWords(words, m, 0x8000);
    PackIntegers(words, wide ? lows : nullptr, layouts.outBytes, layouts.outBigEndian, m,
                 out + at * layouts.outBytes);
  }
}

#ifdef KWM_RECODE_X86

constexpr size_t kVectorBytes = 16;
constexpr uint8_t kZeroByte = 0x80;  // a shuffle index that gives 0

// Samples of the kept channel that one 16-byte load and one 16-byte store hold.
size_t SamplesPerShuffle(const RecodeLayouts& layouts) {
  return kVectorBytes / std::max<size_t>(layouts.inStride, layouts.outBytes);
}

// Where byte k of a sample lies, k counted from the most significant.
size_t PlaceOf(size_t k, size_t bytes, bool bigEndian) {
  return bigEndian ? k : bytes - 1 - k;
}

// Integers: each output byte is an input byte of the same significance (or 0 where the
// output is wider), with the sign bit turned when the conventions differ.
__attribute__((target("ssse3"))) void RecodeIntegers(const uint8_t* raw,
                                                     const RecodeLayouts& layouts, size_t n,
                                                     uint8_t* out) {
  const size_t group = SamplesPerShuffle(layouts);
  alignas(16) uint8_t pick[kVectorBytes];
  alignas(16) uint8_t flip[kVectorBytes] = {};
  std::fill(pick, pick + kVectorBytes, kZeroByte);
  for (size_t s = 0; s < group; ++s) {
    for (size_t k = 0; k < layouts.outBytes; ++k) {
      const size_t at = s * layouts.outBytes + PlaceOf(k, layouts.outBytes, layouts.outBigEndian);
      if (k < layouts.inBytes) {
        pick[at] = static_cast<uint8_t>(s * layouts.inStride +
                                        PlaceOf(k, layouts.inBytes, layouts.inBigEndian));
      }
      if (k == 0 && layouts.flipSign) flip[at] = 0x80;
    }
  }
  const __m128i pickVector = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
  const __m128i flipVector = _mm_load_si128(reinterpret_cast<const __m128i*>(flip));
  // Loads and stores stay inside the samples' own bytes: the rest goes the scalar way.
  const size_t inEnd = (n - 1) * layouts.inStride + layouts.inBytes;
  const size_t outEnd = n * layouts.outBytes;
  size_t i = 0;
  while (i * layouts.inStride + kVectorBytes <= inEnd &&
         i * layouts.outBytes + kVectorBytes <= outEnd) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i * layouts.inStride));
    const __m128i recoded = _mm_xor_si128(_mm_shuffle_epi8(bytes, pickVector), flipVector);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * layouts.outBytes), recoded);
    i += group;
  }
  RecodeBySplitting(raw + i * layouts.inStride, layouts, n - i, out + i * layouts.outBytes);
}

// Little-endian floats of one channel: scaled, cleared when not a number, clipped,
// rounded to nearest (halves to even, the default rounding mode) and packed. Single
// precision gives the same integers as double up to 24 bits: the scaling is by a power of
// two, and every bound and result is exact.
__attribute__((target("avx2"))) void RecodeFloats(const uint8_t* raw,
                                                  const RecodeLayouts& layouts, size_t n,
                                                  uint8_t* out) {
  constexpr size_t kSamples = 8;
  const float full = static_cast<float>(uint32_t{1} << (layouts.floatBits - 1));
  const __m256 scale = _mm256_set1_ps(full);
  const __m256 top = _mm256_set1_ps(full - 1);
  const __m256 bottom = _mm256_set1_ps(-full);
  const __m128i shift = _mm_cvtsi32_si128(32 - layouts.floatBits);
  const __m256i flip = _mm256_set1_epi32(layouts.flipSign ? static_cast<int>(0x80000000u) : 0);
  // The top outBytes bytes of each of a lane's four 32-bit samples, in the output order.
  alignas(16) uint8_t pick[kVectorBytes];
  std::fill(pick, pick + kVectorBytes, kZeroByte);
  for (size_t s = 0; s < 4; ++s) {
    for (size_t k = 0; k < layouts.outBytes; ++k) {
      pick[s * layouts.outBytes + PlaceOf(k, layouts.outBytes, layouts.outBigEndian)] =
          static_cast<uint8_t>(s * 4 + 3 - k);
    }
  }
  const __m128i lanePick = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
  const __m256i pickVector = _mm256_broadcastsi128_si256(lanePick);
  const size_t laneOut = 4 * layouts.outBytes;
  size_t i = 0;
  while (i + kSamples <= n && (i + 4) * layouts.outBytes + kVectorBytes <= n * layouts.outBytes) {
    __m256 x = _mm256_loadu_ps(reinterpret_cast<const float*>(raw + i * 4));
    x = _mm256_mul_ps(x, scale);
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    x = _mm256_max_ps(_mm256_min_ps(x, top), bottom);
    __m256i v = _mm256_sll_epi32(_mm256_cvtps_epi32(x), shift);
    v = _mm256_shuffle_epi8(_mm256_xor_si256(v, flip), pickVector);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * layouts.outBytes),
                     _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * layouts.outBytes + laneOut),
                     _mm256_extracti128_si256(v, 1));
    i += kSamples;
  }
  RecodeBySplitting(raw + i * 4, layouts, n - i, out + i * layouts.outBytes);
}

#endif  // KWM_RECODE_X86

}  // namespace

bool RecodeSupported(const RecodeLayouts& layouts) {
#ifdef KWM_RECODE_X86
  if (layouts.outBytes < 1 || layouts.outBytes > 4) return false;
  if (layouts.inFloat) {
    return layouts.inBytes == 4 && layouts.inStride == 4 && !layouts.inBigEndian &&
           layouts.floatBits >= 1 && layouts.floatBits <= 24 && __builtin_cpu_supports("avx2");
  }
  return layouts.inBytes >= 1 && layouts.inBytes <= 4 && layouts.inStride >= layouts.inBytes &&
         layouts.inStride <= kVectorBytes && __builtin_cpu_supports("ssse3");
#else
  (void)layouts;
  return false;
#endif
}

void Recode(const uint8_t* raw, const RecodeLayouts& layouts, size_t n, uint8_t* out) {
  if (n == 0) return;
#ifdef KWM_RECODE_X86
  if (layouts.inFloat) {
    RecodeFloats(raw, layouts, n, out);
  } else {
    RecodeIntegers(raw, layouts, n, out);
  }
#else
  RecodeBySplitting(raw, layouts, n, out);
#endif
}

}  // namespace kwm::kernels
