#include "tests/support/sample_files.hpp"

#include <memory>

#include "platform/files.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"
#include "formats/sds_layout.hpp"

namespace kwm::test {
namespace {

void Put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutText(std::vector<unsigned char>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint16_t> Words(int n, uint32_t seed) {
  std::vector<uint16_t> words;
  uint32_t x = seed;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    words.push_back(static_cast<uint16_t>(x >> 8));
  }
  return words;
}

std::vector<unsigned char> KwmFile(const KwmFields& f, const std::vector<uint16_t>& words) {
  std::vector<unsigned char> out;
  PutText(out, "KWM:");
  PutText(out, f.name);
  out.push_back(0x1A);
  out.push_back(1);  // version
  const std::string note = "[KWM]";
  out.push_back(static_cast<unsigned char>(note.size()));
  PutText(out, note);
  out.push_back(0);  // reserved
  out.push_back(f.channel);
  Put16(out, f.number);
  out.push_back(f.bits);
  Put32(out, static_cast<uint32_t>(f.rate));
  Put32(out, static_cast<uint32_t>(words.size() / f.channels));
  Put32(out, static_cast<uint32_t>(f.loopStart));
  Put32(out, static_cast<uint32_t>(f.loopEnd));
  out.push_back(f.loopType);
  out.push_back(f.channels);
  for (uint16_t w : words) {
    if (f.bits <= 8) {
      out.push_back(static_cast<unsigned char>(w >> 8));
    } else {
      Put16(out, w);
    }
  }
  return out;
}

std::vector<unsigned char> WavFile(uint8_t bits, uint16_t channels,
                                   const std::vector<uint16_t>& words, const std::string& name) {
  const uint32_t bytesPerSample = bits <= 8 ? 1 : 2;
  const uint32_t dataSize = static_cast<uint32_t>(words.size()) * bytesPerSample;
  std::vector<unsigned char> out;
  PutText(out, "RIFF");
  Put32(out, 36 + dataSize);
  PutText(out, "WAVEfmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, channels);
  Put32(out, 22050);
  Put32(out, 22050 * channels * bytesPerSample);
  Put16(out, channels * bytesPerSample);
  Put16(out, bits);
  PutText(out, "data");
  Put32(out, dataSize);
  for (uint16_t w : words) {
    if (bits <= 8) {
      out.push_back(static_cast<unsigned char>(w >> 8));
    } else {
      Put16(out, w);
    }
  }
  if (name.empty()) return out;
  if (dataSize % 2 != 0) out.push_back(0);  // chunks start at even offsets
  const auto text = static_cast<uint32_t>(name.size() + 1);  // with its NUL
  const uint32_t padded = text + text % 2;
  PutText(out, "LIST");
  Put32(out, 4 + 8 + padded);
  PutText(out, "INFOINAM");
  Put32(out, text);
  PutText(out, name);
  out.resize(out.size() + padded - name.size(), 0);
  const auto riff = static_cast<uint32_t>(out.size() - 8);
  for (int b = 0; b < 4; ++b) out[4 + b] = static_cast<unsigned char>(riff >> (8 * b));
  return out;
}

void WriteSdsFile(const std::string& path, uint8_t bits, const std::vector<uint16_t>& words) {
  SampleHeader header;
  header.bits = bits;
  header.rate = 32000;
  header.length = static_cast<int32_t>(words.size());
  header.loopType = LoopOff;
  platform::File file = platform::CreateFile(path);
  WriteSdsHeader(file, header);
  auto writer = std::make_unique<SdsPacketWriter>();
  auto block = std::make_unique<SampleBlock>();
  InitSdsPacketWriter(*writer, header);
  for (size_t at = 0; at < words.size(); at += kMaxBlockSamples) {
    const size_t n = std::min<size_t>(kMaxBlockSamples, words.size() - at);
    std::copy(words.begin() + at, words.begin() + at + n, block->words);
    block->count = static_cast<uint16_t>(n);
    WriteSdsPackets(*writer, file, *block);
  }
  FlushSdsPacketWriter(*writer, file);
  file.Close();
}

void WriteSmpFile(const std::string& path, const std::string& name,
                  const std::vector<uint16_t>& words) {
  SampleHeader header;
  header.name.Assign(name);
  header.bits = 16;
  header.rate = 22050;
  header.length = static_cast<int32_t>(words.size());
  header.loopType = LoopOff;
  platform::File file = platform::CreateFile(path);
  WriteSmpHeader(file, header);
  std::vector<unsigned char> data;
  for (uint16_t w : words) Put16(data, w);
  file.Write(data.data(), data.size());
  kSmpFormat.writeTrailer(file, header, SmpExtras{});
  file.Close();
}

}  // namespace kwm::test
