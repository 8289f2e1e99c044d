#pragma once
// Small sample files built in code, and the sample words a dump of them must carry.
#include <cstdint>
#include <string>
#include <vector>

namespace kwm::test {

// Pseudo-random 16-bit words, every bit pattern likely.
std::vector<uint16_t> Words(int n, uint32_t seed = 12345);

struct KwmFields {
  std::string name = "Test sample";
  uint8_t bits = 16;
  int32_t rate = 44100;
  uint8_t channel = 0;
  uint16_t number = 0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  uint8_t loopType = 0;
  uint8_t channels = 1;
};

// A KWM file of offset-binary words: 16-bit words little-endian, up to 8 bits their top
// byte. The length is the number of words.
std::vector<unsigned char> KwmFile(const KwmFields& fields, const std::vector<uint16_t>& words);

// A canonical PCM WAV file: 16 bits as two's complement (the words are taken as such),
// 8 bits as offset binary top bytes. frames = words / channels. A name goes into a LIST
// INFO chunk's INAM after the data.
std::vector<unsigned char> WavFile(uint8_t bits, uint16_t channels,
                                   const std::vector<uint16_t>& words,
                                   const std::string& name = "");

// An SDS file of offset-binary words at the given width, written by the library.
void WriteSdsFile(const std::string& path, uint8_t bits, const std::vector<uint16_t>& words);

// An SMP file of 16-bit words (taken as two's complement) with the name in its 30-character
// field, written by the library.
void WriteSmpFile(const std::string& path, const std::string& name,
                  const std::vector<uint16_t>& words);

}  // namespace kwm::test
