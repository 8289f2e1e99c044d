/*
 * Builds sample file images byte by byte for tests: WAV files with an optional name chunk, KWM
 * files and SDS dumps. It also makes repeatable word and ramp data. The SDS and SMP writers go
 * instead through the library's WriteSampleFile, and a failed write is reported as a test failure
 * without stopping the test.
 */
#include "tests/support/sample_files.hpp"

#include <gtest/gtest.h>

#include "tests/support/library_files.hpp"

namespace kwm::test {

// Writes the low n bytes of value, least significant first: 0x1234 with n 2 gives 34 12.
void PutLittleEndian(Bytes& bytes, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutText(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// A linear congruential sequence: each word is bits 8 to 23 of the state, so the same seed always
// gives the same words.
std::vector<uint16_t> Words(int n, uint32_t seed) {
  std::vector<uint16_t> words;
  uint32_t x = seed;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    words.push_back(static_cast<uint16_t>(x >> 8));
  }
  return words;
}

std::vector<int16_t> Ramp(int n) {
  std::vector<int16_t> samples;
  // Steps of 1237 from -30000 rise to 31850 at index 50. From index 51 on, the value passes 32767
  // and wraps modulo 65536 in the cast.
  for (int i = 0; i < n; ++i) samples.push_back(static_cast<int16_t>(i * 1237 - 30000));
  return samples;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) PutLittleEndian(b, static_cast<uint16_t>(s), 2);
  return b;
}

namespace {

// The words as a file stores them: 16-bit words little-endian, up to 8 bits their top byte.
Bytes StoredWords(const std::vector<uint16_t>& words, int bits) {
  Bytes b;
  for (uint16_t w : words) {
    // Up to 8 bits, only the top byte of each left-justified word is stored, one byte per sample.
    if (bits <= 8) {
      b.push_back(static_cast<unsigned char>(w >> 8));
    } else {
      PutLittleEndian(b, w, 2);
    }
  }
  return b;
}

}  // namespace

Bytes WavFile(int bits, int channels, int rate, const Bytes& data, int64_t dataSize,
              const std::string& name) {
  // A negative dataSize means the real size; any other value makes the header sizes differ from
  // the bytes appended.
  if (dataSize < 0) dataSize = static_cast<int64_t>(data.size());
  const int bytesPerSample = (bits + 7) / 8;
  Bytes b;
  PutText(b, "RIFF");
  // 36 covers what follows the RIFF size up to the data itself: 4 bytes of WAVE, 24 of the fmt
  // chunk and 8 of the data chunk's header.
  PutLittleEndian(b, static_cast<uint32_t>(36 + dataSize), 4);
  PutText(b, "WAVEfmt ");
  PutLittleEndian(b, 16, 4);
  PutLittleEndian(b, 1, 2);  // PCM
  PutLittleEndian(b, static_cast<uint32_t>(channels), 2);
  PutLittleEndian(b, static_cast<uint32_t>(rate), 4);
  // Byte rate and block align count whole bytes per sample, so 12 bits take 2 bytes.
  PutLittleEndian(b, static_cast<uint32_t>(rate * channels * bytesPerSample), 4);
  PutLittleEndian(b, static_cast<uint32_t>(channels * bytesPerSample), 2);
  PutLittleEndian(b, static_cast<uint32_t>(bits), 2);
  PutText(b, "data");
  PutLittleEndian(b, static_cast<uint32_t>(dataSize), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (name.empty()) return b;
  if (data.size() % 2 != 0) b.push_back(0);  // chunks start at even offsets
  const auto text = static_cast<uint32_t>(name.size() + 1);  // with its NUL
  // The name with its NUL is padded to an even size: a 4-letter name gives text 5 and padded 6.
  const uint32_t padded = text + text % 2;
  PutText(b, "LIST");
  // The LIST size counts INFO (4), the INAM chunk header (8) and the padded text.
  PutLittleEndian(b, 4 + 8 + padded, 4);
  PutText(b, "INFOINAM");
  PutLittleEndian(b, text, 4);
  PutText(b, name);
  // This adds the NUL and, when the text is odd, one pad byte.
  b.resize(b.size() + padded - name.size(), 0);
  // The RIFF size is rewritten to cover the LIST chunk as well, replacing the 36 + dataSize
  // written first.
  const auto riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
  return b;
}

Bytes WavFile(uint8_t bits, uint16_t channels, const std::vector<uint16_t>& words,
              const std::string& name) {
  // Words always go out at 22050 Hz, with the data size taken from the stored bytes.
  return WavFile(bits, channels, 22050, StoredWords(words, bits), -1, name);
}

Bytes Wav16(const std::vector<int16_t>& samples, int rate) {
  return WavFile(16, 1, rate, Pcm16(samples));
}

SampleHeader Header(int bits, int length) {
  SampleHeader h;
  h.bits = static_cast<uint8_t>(bits);
  h.rate = 44100;
  h.length = length;
  h.loopStart = 0;
  // A zero length gives a loop end of 0 instead of -1.
  h.loopEnd = length > 0 ? length - 1 : 0;
  h.loopType = LoopForward;
  return h;
}

Bytes KwmFile(const KwmFields& f, int32_t length, const Bytes& data) {
  Bytes b;
  PutText(b, "KWM:");
  PutText(b, f.name);
  b.push_back(0x1A);
  b.push_back(1);  // version
  // The note is preceded by its length in a single byte.
  b.push_back(static_cast<unsigned char>(f.note.size()));
  PutText(b, f.note);
  b.push_back(0);  // reserved
  b.push_back(f.channel);
  PutLittleEndian(b, f.number, 2);
  b.push_back(f.bits);
  PutLittleEndian(b, static_cast<uint32_t>(f.rate), 4);
  PutLittleEndian(b, static_cast<uint32_t>(length), 4);
  PutLittleEndian(b, static_cast<uint32_t>(f.loopStart), 4);
  PutLittleEndian(b, static_cast<uint32_t>(f.loopEnd), 4);
  b.push_back(f.loopType);
  b.push_back(f.channels);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes KwmFile(const KwmFields& f, const std::vector<uint16_t>& words) {
  // The length is counted in frames: the words divided by the channels, with any remainder
  // dropped.
  return KwmFile(f, static_cast<int32_t>(words.size() / f.channels), StoredWords(words, f.bits));
}

Bytes KwmFile(const std::string& name, const std::string& note, int bits, int32_t length,
              const Bytes& data, int number) {
  KwmFields f;
  f.name = name;
  f.note = note;
  f.bits = static_cast<uint8_t>(bits);
  f.rate = 22050;
  f.number = static_cast<uint16_t>(number);
  f.loopStart = 0;
  f.loopEnd = length - 1;
  f.loopType = 127;  // no loop
  f.channels = 1;
  return KwmFile(f, length, data);
}

Bytes SdsFile(int bits, int32_t length, int packets) {
  auto put21 = [](Bytes& b, uint32_t v) {
    b.push_back(v & 0x7F);
    b.push_back((v >> 7) & 0x7F);
    b.push_back((v >> 14) & 0x7F);
  };
  // A Dump Header with sample number 0 and then the bit width. The 21-bit fields that follow carry
  // seven bits per byte, low group first.
  Bytes b = {0xF0, 0x7E, 0x00, 0x01, 0x00, 0x00, static_cast<unsigned char>(bits)};
  // The sample period in nanoseconds: 1e9 / 22050 is about 45351.5, written as 45351.
  put21(b, 45351);  // 22050 Hz
  put21(b, static_cast<uint32_t>(length));
  put21(b, 0);
  put21(b, static_cast<uint32_t>(length - 1));
  // The loop type, after a loop from 0 to length - 1.
  b.push_back(0);
  b.push_back(0xF7);
  for (int k = 0; k < packets; ++k) {
    // Packet numbers wrap at 128 to stay within seven bits.
    Bytes packet = {0xF0, 0x7E, 0x00, 0x02, static_cast<unsigned char>(k % 128)};
    // 120 data bytes fill each 127-byte packet between its 5-byte head and the checksum and end
    // byte.
    packet.resize(5 + 120, 0x40);  // every sample at the zero level's top group
    packet.push_back(0);           // checksum, not verified by readers
    packet.push_back(0xF7);
    b.insert(b.end(), packet.begin(), packet.end());
  }
  return b;
}

void WriteSdsFile(const std::string& path, uint8_t bits, const std::vector<uint16_t>& words) {
  SampleHeader header;
  header.bits = bits;
  header.rate = 32000;
  header.length = static_cast<int32_t>(words.size());
  // Only bits, rate, length and loop type are set; every other field keeps the SampleHeader
  // default.
  header.loopType = LoopOff;
  EXPECT_EQ(WriteSampleFile(path, header, words), kOk) << path;
}

void WriteSmpFile(const std::string& path, const std::string& name,
                  const std::vector<uint16_t>& words) {
  SampleHeader header;
  header.name.Assign(name);
  header.bits = 16;
  header.rate = 22050;
  header.length = static_cast<int32_t>(words.size());
  header.loopType = LoopOff;
  EXPECT_EQ(WriteSampleFile(path, header, words), kOk) << path;
}

}  // namespace kwm::test
