#pragma once
// Samples taken from one raw layout straight into another in a single pass: the bytes of
// each frame's kept channel shuffled (and a sign bit turned) into the destination's
// width and byte order, or floats scaled, rounded and packed, with vector instructions.
// The result is byte for byte what the block's split and pack give; a pair of layouts
// this processor has no single pass for is left to them.
#include <cstddef>
#include <cstdint>

namespace kwm::kernels {

// The layout samples come in and the one they go out in.
struct RecodeLayouts {
  uint8_t inBytes = 2;     // 1 to 4 (integers) or 4 (floats)
  uint8_t inStride = 2;    // bytes from one sample of the kept channel to the next
  bool inBigEndian = false;
  bool inFloat = false;
  uint8_t floatBits = 24;  // the integer width floats become
  uint8_t outBytes = 2;    // 1 to 4
  bool outBigEndian = false;
  bool flipSign = false;   // the other sign convention on the way
};

// True when Recode has a single pass for this pair here.
bool RecodeSupported(const RecodeLayouts& layouts);

// n samples, one every inStride bytes from raw, into n * outBytes bytes at out. Only for
// a pair RecodeSupported accepts.
void Recode(const uint8_t* raw, const RecodeLayouts& layouts, size_t n, uint8_t* out);

}  // namespace kwm::kernels
