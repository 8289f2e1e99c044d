#pragma once
// The codec's loops over runs of samples: byte order, container width, sign and float
// conversion, each a plain loop of fixed widths that the compiler turns into vector code
// (on x86-64 built twice, for AVX2 and for every processor, and picked when the program
// starts). The codec chooses the loop once per block.
#include <cstddef>
#include <cstdint>

namespace kwm::kernels {

// Integers of `bytes` bytes (1 to 4) in either byte order, one every `stride` bytes (the
// kept channel of interleaved frames), as left-justified 32-bit samples: the top 16 bits
// into words, the next 16 into lows (only for 3 and 4 bytes; lows is not touched else).
void SplitIntegers(const uint8_t* raw, size_t stride, uint8_t bytes, bool bigEndian, size_t n,
                   uint16_t* words, uint16_t* lows);

// IEEE floats of 4 or 8 bytes, one every `stride` bytes, as two's complement integers of
// `bits` bits left-justified in 32: scaled by 2^(bits - 1), clipped at full scale, rounded
// to nearest (halves to even); not-a-number is silence.
void SplitFloats(const uint8_t* raw, size_t stride, uint8_t bytes, bool bigEndian, uint8_t bits,
                 size_t n, uint16_t* words, uint16_t* lows);

// The top `bytes` bytes (1 to 4) of each sample in the byte order; lows nullptr: 0.
void PackIntegers(const uint16_t* words, const uint16_t* lows, uint8_t bytes, bool bigEndian,
                  size_t n, uint8_t* out);

// Each word with its two bytes swapped, in place.
void SwapWords(uint16_t* words, size_t n);
// Each word with the bits of the mask flipped (0x8000: the other sign convention).
void FlipWords(uint16_t* words, size_t n, uint16_t mask);
// Each word with only the bits of the mask kept.
void MaskWords(uint16_t* words, size_t n, uint16_t mask);

}  // namespace kwm::kernels
