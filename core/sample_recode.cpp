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
void RecodeBySplitting(const uint8_t* raw, const RecodeSpec& spec, size_t n, uint8_t* out) {
  constexpr size_t kRun = 64;
  uint16_t words[kRun];
  uint16_t lows[kRun] = {};
  const bool wide = spec.inFloat || spec.inBytes > 2;
  for (size_t at = 0; at < n; at += kRun) {
    const size_t m = std::min(kRun, n - at);
    const uint8_t* from = raw + at * spec.inStride;
    if (spec.inFloat) {
      SplitFloats(from, spec.inStride, spec.inBytes, spec.inBigEndian, spec.floatBits, m, words,
                  lows);
    } else {
      SplitIntegers(from, spec.inStride, spec.inBytes, spec.inBigEndian, m, words, lows);
    }
    if (spec.flipSign) FlipWords(words, m, 0x8000);
    PackIntegers(words, wide ? lows : nullptr, spec.outBytes, spec.outBigEndian, m,
                 out + at * spec.outBytes);
  }
}

#ifdef KWM_RECODE_X86

constexpr size_t kVectorBytes = 16;
constexpr uint8_t kZeroByte = 0x80;  // a shuffle index that gives 0

// Samples of the kept channel that one 16-byte load and one 16-byte store hold.
size_t SamplesPerShuffle(const RecodeSpec& spec) {
  return kVectorBytes / std::max<size_t>(spec.inStride, spec.outBytes);
}

// Where byte k of a sample lies, k counted from the most significant.
size_t PlaceOf(size_t k, size_t bytes, bool bigEndian) {
  return bigEndian ? k : bytes - 1 - k;
}

// Integers: each output byte is an input byte of the same significance (or 0 where the
// output is wider), with the sign bit turned when the conventions differ.
__attribute__((target("ssse3"))) void RecodeIntegers(const uint8_t* raw, const RecodeSpec& spec,
                                                     size_t n, uint8_t* out) {
  const size_t group = SamplesPerShuffle(spec);
  alignas(16) uint8_t pick[kVectorBytes];
  alignas(16) uint8_t flip[kVectorBytes] = {};
  std::fill(pick, pick + kVectorBytes, kZeroByte);
  for (size_t s = 0; s < group; ++s) {
    for (size_t k = 0; k < spec.outBytes; ++k) {
      const size_t at = s * spec.outBytes + PlaceOf(k, spec.outBytes, spec.outBigEndian);
      if (k < spec.inBytes) {
        pick[at] = static_cast<uint8_t>(s * spec.inStride +
                                        PlaceOf(k, spec.inBytes, spec.inBigEndian));
      }
      if (k == 0 && spec.flipSign) flip[at] = 0x80;
    }
  }
  const __m128i pickVector = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
  const __m128i flipVector = _mm_load_si128(reinterpret_cast<const __m128i*>(flip));
  // Loads and stores stay inside the samples' own bytes: the rest goes the scalar way.
  const size_t inEnd = (n - 1) * spec.inStride + spec.inBytes;
  const size_t outEnd = n * spec.outBytes;
  size_t i = 0;
  while (i * spec.inStride + kVectorBytes <= inEnd && i * spec.outBytes + kVectorBytes <= outEnd) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i * spec.inStride));
    const __m128i recoded = _mm_xor_si128(_mm_shuffle_epi8(bytes, pickVector), flipVector);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * spec.outBytes), recoded);
    i += group;
  }
  RecodeBySplitting(raw + i * spec.inStride, spec, n - i, out + i * spec.outBytes);
}

// Little-endian floats of one channel: scaled, cleared when not a number, clipped,
// rounded to nearest (halves to even, the default rounding mode) and packed. Single
// precision gives the same integers as double up to 24 bits: the scaling is by a power of
// two, and every bound and result is exact.
__attribute__((target("avx2"))) void RecodeFloats(const uint8_t* raw, const RecodeSpec& spec,
                                                  size_t n, uint8_t* out) {
  constexpr size_t kSamples = 8;
  const float full = static_cast<float>(uint32_t{1} << (spec.floatBits - 1));
  const __m256 scale = _mm256_set1_ps(full);
  const __m256 top = _mm256_set1_ps(full - 1);
  const __m256 bottom = _mm256_set1_ps(-full);
  const __m128i shift = _mm_cvtsi32_si128(32 - spec.floatBits);
  const __m256i flip = _mm256_set1_epi32(spec.flipSign ? static_cast<int>(0x80000000u) : 0);
  // The top outBytes bytes of each of a lane's four 32-bit samples, in the output order.
  alignas(16) uint8_t pick[kVectorBytes];
  std::fill(pick, pick + kVectorBytes, kZeroByte);
  for (size_t s = 0; s < 4; ++s) {
    for (size_t k = 0; k < spec.outBytes; ++k) {
      pick[s * spec.outBytes + PlaceOf(k, spec.outBytes, spec.outBigEndian)] =
          static_cast<uint8_t>(s * 4 + 3 - k);
    }
  }
  const __m128i lanePick = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
  const __m256i pickVector = _mm256_broadcastsi128_si256(lanePick);
  const size_t laneOut = 4 * spec.outBytes;
  size_t i = 0;
  while (i + kSamples <= n && (i + 4) * spec.outBytes + kVectorBytes <= n * spec.outBytes) {
    __m256 x = _mm256_loadu_ps(reinterpret_cast<const float*>(raw + i * 4));
    x = _mm256_mul_ps(x, scale);
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    x = _mm256_max_ps(_mm256_min_ps(x, top), bottom);
    __m256i v = _mm256_sll_epi32(_mm256_cvtps_epi32(x), shift);
    v = _mm256_shuffle_epi8(_mm256_xor_si256(v, flip), pickVector);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * spec.outBytes),
                     _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * spec.outBytes + laneOut),
                     _mm256_extracti128_si256(v, 1));
    i += kSamples;
  }
  RecodeBySplitting(raw + i * 4, spec, n - i, out + i * spec.outBytes);
}

#endif  // KWM_RECODE_X86

}  // namespace

bool RecodeSupported(const RecodeSpec& spec) {
#ifdef KWM_RECODE_X86
  if (spec.outBytes < 1 || spec.outBytes > 4) return false;
  if (spec.inFloat) {
    return spec.inBytes == 4 && spec.inStride == 4 && !spec.inBigEndian && spec.floatBits >= 1 &&
           spec.floatBits <= 24 && __builtin_cpu_supports("avx2");
  }
  return spec.inBytes >= 1 && spec.inBytes <= 4 && spec.inStride >= spec.inBytes &&
         spec.inStride <= kVectorBytes && __builtin_cpu_supports("ssse3");
#else
  (void)spec;
  return false;
#endif
}

void Recode(const uint8_t* raw, const RecodeSpec& spec, size_t n, uint8_t* out) {
  if (n == 0) return;
#ifdef KWM_RECODE_X86
  if (spec.inFloat) {
    RecodeFloats(raw, spec, n, out);
  } else {
    RecodeIntegers(raw, spec, n, out);
  }
#else
  RecodeBySplitting(raw, spec, n, out);
#endif
}

}  // namespace kwm::kernels
