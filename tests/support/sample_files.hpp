#pragma once
// Small sample files built in code, byte by byte or written by the library, and the
// sample words they carry.
#include <cstdint>
#include <string>
#include <vector>

#include "core/sample_header.hpp"

namespace kwm::test {

using Bytes = std::vector<unsigned char>;

// Appends value as n little-endian bytes.
void PutLittleEndian(Bytes& bytes, uint32_t value, int n);
void PutText(Bytes& bytes, const std::string& text);

// Pseudo-random 16-bit words, every bit pattern likely.
std::vector<uint16_t> Words(int n, uint32_t seed = 12345);
// n different 16-bit samples.
std::vector<int16_t> Ramp(int n);
// Raw data of 16-bit samples, little-endian.
Bytes Pcm16(const std::vector<int16_t>& samples);

// A canonical PCM WAV file around the given data; dataSize is what the header announces
// (by default the size of data). A name goes into a LIST INFO chunk's INAM after the data.
Bytes WavFile(int bits, int channels, int rate, const Bytes& data, int64_t dataSize = -1,
              const std::string& name = "");
// The same at 22050 Hz from words: 16 bits as two's complement (the words are taken as
// such), 8 bits as offset binary top bytes. frames = words / channels.
Bytes WavFile(uint8_t bits, uint16_t channels, const std::vector<uint16_t>& words,
              const std::string& name = "");
// 16-bit mono samples, two's complement.
Bytes Wav16(const std::vector<int16_t>& samples, int rate = 22050);

// A sample header of the width and length at 44100 Hz, looped forward over the whole.
SampleHeader Header(int bits, int length);

struct KwmFields {
  std::string name = "Test sample";
  std::string note = "[KWM]";
  uint8_t bits = 16;
  int32_t rate = 44100;
  uint8_t channel = 0;
  uint16_t number = 0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  uint8_t loopType = 0;
  uint8_t channels = 1;
};

// A KWM file: the header of the fields for `length` frames, then the data as given.
Bytes KwmFile(const KwmFields& fields, int32_t length, const Bytes& data);
// A KWM file of offset-binary words: 16-bit words little-endian, up to 8 bits their top
// byte. The length is the number of words per channel.
Bytes KwmFile(const KwmFields& fields, const std::vector<uint16_t>& words);
// A mono 22050 Hz KWM file without a loop, whose loop end is its last sample.
Bytes KwmFile(const std::string& name, const std::string& note, int bits, int32_t length,
              const Bytes& data, int number = 0);

// An SDS file: dump header for `length` samples of `bits` bits, then `packets` data
// packets of zero data bytes.
Bytes SdsFile(int bits, int32_t length, int packets);

// An SDS file of offset-binary words at the given width, written by the library (a
// failure fails the test).
void WriteSdsFile(const std::string& path, uint8_t bits, const std::vector<uint16_t>& words);

// An SMP file of 16-bit words (taken as two's complement) with the name in its 30-character
// field, written by the library.
void WriteSmpFile(const std::string& path, const std::string& name,
                  const std::vector<uint16_t>& words);

}  // namespace kwm::test
