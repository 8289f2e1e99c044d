#include "core/sample_kernels.hpp"

#include <bit>
#include <cstring>

// On x86-64 every entry point below is built for AVX2 as well as for any processor, and
// the dynamic loader binds the build this processor runs: 24-bit packing needs byte
// shuffles that the baseline instruction set lacks.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__EMSCRIPTEN__)
#define KWM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KWM_VECTOR_CLONES
#endif

namespace kwm::kernels {
namespace {

static_assert(std::endian::native == std::endian::little, "samples are assembled little-endian");

// Where byte k of a sample of kBytes bytes lies, k counted from the most significant.
template <uint8_t kBytes, bool kBigEndian>
constexpr size_t PlaceOf(uint8_t k) {
  return kBigEndian ? k : kBytes - 1 - k;
}

// kStride: the bytes from one sample to the next when fixed (mono, stereo), 0 when only
// known at run time. Fixed strides, plain indices (a pointer stepped along defeats the
// vectoriser) and each half assembled from its own two bytes let the compiler vectorise.
template <uint8_t kBytes, bool kBigEndian, size_t kStride>
inline void Split(const uint8_t* __restrict raw, size_t stride, size_t n,
                  uint16_t* __restrict words, uint16_t* __restrict lows) {
  const size_t step = kStride != 0 ? kStride : stride;
  constexpr auto at = PlaceOf<kBytes, kBigEndian>;
  for (size_t i = 0; i < n; ++i) {
    const uint16_t second = kBytes > 1 ? raw[i * step + at(1)] : 0;
    words[i] = static_cast<uint16_t>(raw[i * step + at(0)] << 8 | second);
    if constexpr (kBytes > 2) {
      const uint16_t fourth = kBytes > 3 ? raw[i * step + at(3)] : 0;
      lows[i] = static_cast<uint16_t>(raw[i * step + at(2)] << 8 | fourth);
    }
  }
}

template <uint8_t kBytes, bool kBigEndian>
inline void SplitAnyStride(const uint8_t* raw, size_t stride, size_t n, uint16_t* words,
                           uint16_t* lows) {
  if (stride == kBytes) {
    Split<kBytes, kBigEndian, kBytes>(raw, stride, n, words, lows);
  } else if (stride == 2 * kBytes) {
    Split<kBytes, kBigEndian, 2 * kBytes>(raw, stride, n, words, lows);
  } else {
    Split<kBytes, kBigEndian, 0>(raw, stride, n, words, lows);
  }
}

// Adding and taking away 1.5 * 2^52 rounds a double of magnitude below 2^51 to the
// nearest integer (halves to even) in the default rounding mode, without a library call.
constexpr double kRoundingShift = 6755399441055744.0;

// The float or double at p, in the byte order given (std::memcpy: the page's C++ library
// has no std::bit_cast).
template <typename Float, typename Bits, bool kBigEndian>
inline double FloatAt(const uint8_t* p) {
  Bits v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (kBigEndian) {
    Bits swapped = 0;
    for (size_t b = 0; b < sizeof v; ++b) {
      swapped |= ((v >> (8 * b)) & 0xFF) << (8 * (sizeof v - 1 - b));
    }
    v = swapped;
  }
  Float x;
  std::memcpy(&x, &v, sizeof x);
  return x;
}

// Branch-free, so that the loop vectorises; the same steps as one sample at a time.
template <bool kDouble, bool kBigEndian, size_t kStride>
inline void SplitFloat(const uint8_t* __restrict raw, size_t stride, double full, unsigned shift,
                       size_t n, uint16_t* __restrict words, uint16_t* __restrict lows) {
  const size_t step = kStride != 0 ? kStride : stride;
  const double top = full - 1;
  for (size_t i = 0; i < n; ++i) {
    const double x = kDouble ? FloatAt<double, uint64_t, kBigEndian>(raw + i * step)
                             : FloatAt<float, uint32_t, kBigEndian>(raw + i * step);
    double scaled = x * full;
    scaled = scaled == scaled ? scaled : 0.0;  // not a number: silence
    scaled = scaled > top ? top : scaled;
    scaled = scaled < -full ? -full : scaled;
    scaled = (scaled + kRoundingShift) - kRoundingShift;
    const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(scaled)) << shift;
    words[i] = static_cast<uint16_t>(v >> 16);
    lows[i] = static_cast<uint16_t>(v);
  }
}

template <bool kDouble, bool kBigEndian>
inline void SplitFloatAnyStride(const uint8_t* raw, size_t stride, double full, unsigned shift,
                                size_t n, uint16_t* words, uint16_t* lows) {
  constexpr size_t kBytes = kDouble ? 8 : 4;
  if (stride == kBytes) {
    SplitFloat<kDouble, kBigEndian, kBytes>(raw, stride, full, shift, n, words, lows);
  } else {
    SplitFloat<kDouble, kBigEndian, 0>(raw, stride, full, shift, n, words, lows);
  }
}

template <uint8_t kBytes, bool kBigEndian, bool kWide>
inline void Pack(const uint16_t* __restrict words, const uint16_t* __restrict lows, size_t n,
                 uint8_t* __restrict out) {
  constexpr auto at = PlaceOf<kBytes, kBigEndian>;
  for (size_t i = 0; i < n; ++i) {
    out[i * kBytes + at(0)] = static_cast<uint8_t>(words[i] >> 8);
    if constexpr (kBytes > 1) out[i * kBytes + at(1)] = static_cast<uint8_t>(words[i]);
    if constexpr (kBytes > 2) {
      out[i * kBytes + at(2)] = kWide ? static_cast<uint8_t>(lows[i] >> 8) : 0;
    }
    if constexpr (kBytes > 3) out[i * kBytes + at(3)] = kWide ? static_cast<uint8_t>(lows[i]) : 0;
  }
}

template <uint8_t kBytes, bool kBigEndian>
inline void PackEitherWidth(const uint16_t* words, const uint16_t* lows, size_t n, uint8_t* out) {
  if (lows != nullptr && kBytes > 2) {
    Pack<kBytes, kBigEndian, true>(words, lows, n, out);
  } else {
    Pack<kBytes, kBigEndian, false>(words, lows, n, out);
  }
}

}  // namespace

KWM_VECTOR_CLONES
void SplitIntegers(const uint8_t* raw, size_t stride, uint8_t bytes, bool bigEndian, size_t n,
                   uint16_t* words, uint16_t* lows) {
  switch (bytes) {
    case 1:
      SplitAnyStride<1, false>(raw, stride, n, words, lows);
      break;
    case 2:
      bigEndian ? SplitAnyStride<2, true>(raw, stride, n, words, lows)
                : SplitAnyStride<2, false>(raw, stride, n, words, lows);
      break;
    case 3:
      bigEndian ? SplitAnyStride<3, true>(raw, stride, n, words, lows)
                : SplitAnyStride<3, false>(raw, stride, n, words, lows);
      break;
    default:
      bigEndian ? SplitAnyStride<4, true>(raw, stride, n, words, lows)
                : SplitAnyStride<4, false>(raw, stride, n, words, lows);
      break;
  }
}

KWM_VECTOR_CLONES
void SplitFloats(const uint8_t* raw, size_t stride, uint8_t bytes, bool bigEndian, uint8_t bits,
                 size_t n, uint16_t* words, uint16_t* lows) {
  const double full = static_cast<double>(uint64_t{1} << (bits - 1));
  const unsigned shift = 32u - bits;
  if (bytes == 8) {
    bigEndian ? SplitFloatAnyStride<true, true>(raw, stride, full, shift, n, words, lows)
              : SplitFloatAnyStride<true, false>(raw, stride, full, shift, n, words, lows);
  } else {
    bigEndian ? SplitFloatAnyStride<false, true>(raw, stride, full, shift, n, words, lows)
              : SplitFloatAnyStride<false, false>(raw, stride, full, shift, n, words, lows);
  }
}

KWM_VECTOR_CLONES
void PackIntegers(const uint16_t* words, const uint16_t* lows, uint8_t bytes, bool bigEndian,
                  size_t n, uint8_t* out) {
  switch (bytes) {
    case 1:
      PackEitherWidth<1, false>(words, lows, n, out);
      break;
    case 2:
      bigEndian ? PackEitherWidth<2, true>(words, lows, n, out)
                : PackEitherWidth<2, false>(words, lows, n, out);
      break;
    case 3:
      bigEndian ? PackEitherWidth<3, true>(words, lows, n, out)
                : PackEitherWidth<3, false>(words, lows, n, out);
      break;
    default:
      bigEndian ? PackEitherWidth<4, true>(words, lows, n, out)
                : PackEitherWidth<4, false>(words, lows, n, out);
      break;
  }
}

KWM_VECTOR_CLONES
void SwapWords(uint16_t* words, size_t n) {
  for (size_t i = 0; i < n; ++i) words[i] = static_cast<uint16_t>(words[i] >> 8 | words[i] << 8);
}

KWM_VECTOR_CLONES
void FlipWords(uint16_t* words, size_t n, uint16_t mask) {
  for (size_t i = 0; i < n; ++i) words[i] ^= mask;
}

KWM_VECTOR_CLONES
void MaskWords(uint16_t* words, size_t n, uint16_t mask) {
  for (size_t i = 0; i < n; ++i) words[i] &= mask;
}

}  // namespace kwm::kernels
