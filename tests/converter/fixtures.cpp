#include "tests/converter/fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kwm::test {

void PutLittleEndian(Bytes& bytes, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutText(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

Bytes WavFile(int bits, int channels, int rate, const Bytes& data, int64_t dataSize) {
  if (dataSize < 0) dataSize = static_cast<int64_t>(data.size());
  const int bytesPerSample = (bits + 7) / 8;
  Bytes b;
  PutText(b, "RIFF");
  PutLittleEndian(b, static_cast<uint32_t>(36 + dataSize), 4);
  PutText(b, "WAVEfmt ");
  PutLittleEndian(b, 16, 4);
  PutLittleEndian(b, 1, 2);
  PutLittleEndian(b, static_cast<uint32_t>(channels), 2);
  PutLittleEndian(b, static_cast<uint32_t>(rate), 4);
  PutLittleEndian(b, static_cast<uint32_t>(rate * channels * bytesPerSample), 4);
  PutLittleEndian(b, static_cast<uint32_t>(channels * bytesPerSample), 2);
  PutLittleEndian(b, static_cast<uint32_t>(bits), 2);
  PutText(b, "data");
  PutLittleEndian(b, static_cast<uint32_t>(dataSize), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes Words(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) PutLittleEndian(b, static_cast<uint16_t>(s), 2);
  return b;
}

Bytes Wav16(const std::vector<int16_t>& samples, int rate) {
  return WavFile(16, 1, rate, Words(samples));
}

std::vector<int16_t> Ramp(int n) {
  std::vector<int16_t> samples;
  for (int i = 0; i < n; ++i) samples.push_back(static_cast<int16_t>(i * 1237 - 30000));
  return samples;
}

Bytes KwmFile(const std::string& name, const std::string& note, int bits, int32_t length,
              const Bytes& data, int number) {
  Bytes b;
  PutText(b, "KWM:");
  PutText(b, name);
  b.push_back(0x1A);
  b.push_back(1);  // version
  b.push_back(static_cast<unsigned char>(note.size()));
  PutText(b, note);
  b.push_back(0);  // reserved
  b.push_back(0);  // channel
  PutLittleEndian(b, static_cast<uint32_t>(number), 2);
  b.push_back(static_cast<unsigned char>(bits));
  PutLittleEndian(b, 22050, 4);
  PutLittleEndian(b, static_cast<uint32_t>(length), 4);
  PutLittleEndian(b, 0, 4);
  PutLittleEndian(b, static_cast<uint32_t>(length - 1), 4);
  b.push_back(127);  // no loop
  b.push_back(1);    // mono
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes SdsFile(int bits, int32_t length, int packets) {
  auto put21 = [](Bytes& b, uint32_t v) {
    b.push_back(v & 0x7F);
    b.push_back((v >> 7) & 0x7F);
    b.push_back((v >> 14) & 0x7F);
  };
  Bytes b = {0xF0, 0x7E, 0x00, 0x01, 0x00, 0x00, static_cast<unsigned char>(bits)};
  put21(b, 45351);  // 22050 Hz
  put21(b, static_cast<uint32_t>(length));
  put21(b, 0);
  put21(b, static_cast<uint32_t>(length - 1));
  b.push_back(0);
  b.push_back(0xF7);
  for (int k = 0; k < packets; ++k) {
    Bytes packet = {0xF0, 0x7E, 0x00, 0x02, static_cast<unsigned char>(k % 128)};
    packet.resize(5 + 120, 0x40);  // every sample at the zero level's top group
    packet.push_back(0);           // checksum, not verified by readers
    packet.push_back(0xF7);
    b.insert(b.end(), packet.begin(), packet.end());
  }
  return b;
}

std::string Banner() {
  std::string rule;
  for (int i = 0; i < 77; ++i) rule += "─";
  return "┌" + rule + "┐\n" + "│ KWM v1.03     Tessaloom" + std::string(53, ' ') + "│\n" + "└" +
         rule + "┘\n";
}

RunResult Kwm(const TempDir& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.directory = dir.path();
  RunResult result = RunProgram("kwm", arguments, options);
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "escape sequence in plain output";
  return result;
}

std::vector<std::string> DirectoryOrder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace kwm::test
