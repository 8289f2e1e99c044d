#include "tests/formats/library_files.hpp"

#include <algorithm>
#include <memory>

#include "platform/files.hpp"
#include "samplelib/codec.hpp"
#include "samplelib/formats.hpp"
#include "samplelib/sds.hpp"
#include "samplelib/text.hpp"

namespace kwm::test {
namespace {

constexpr int32_t kFileBlockSamples = 5000;

ErrorCode ReadHeader(const FormatTag& tag, File& file, SampleHeader& header, SmpExtras& extras) {
  if (tag == kTagSds) return ReadSdsHeader(file, header);
  if (tag == kTagWav) return ReadWavHeader(file, header);
  if (tag == kTagKwm) return ReadKwmHeader(file, header);
  if (tag == kTagSmp) return ReadSmpHeader(file, header, extras);
  return kIllegalFormat;
}

ErrorCode WriteHeader(const FormatTag& tag, File& file, const SampleHeader& header) {
  if (tag == kTagSds) return WriteSdsHeader(file, header);
  if (tag == kTagWav) return WriteWavHeader(file, header);
  if (tag == kTagKwm) return WriteKwmHeader(file, header);
  if (tag == kTagSmp) return WriteSmpHeader(file, header);
  return kIllegalFormat;
}

// The next block of the copy loop: one SDS packet's worth, or up to 5000 samples.
ErrorCode ReadBlock(const FormatTag& tag, File& file, const SampleHeader& header, int32_t remaining,
                    SampleBlock& block) {
  if (tag == kTagSds) {
    uint16_t perSample = SdsBytesPerSample(header.bits);
    int32_t want = std::min<int32_t>(kPacketDataSize / perSample, remaining);
    return ReadSdsPacket(header, file, block, static_cast<uint16_t>(want * perSample));
  }
  int32_t want = std::min(kFileBlockSamples, remaining);
  return ReadSampleBlock(file, block, tag, header.bits, static_cast<uint16_t>(want));
}

// Everything one conversion holds, kept off the stack.
struct Conversion {
  SampleHeader source;
  SampleHeader destination;
  SmpExtras extras;
  SampleBlock block;
  SdsPacketWriter writer;
};

}  // namespace

FormatTag TagOfPath(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos ? FormatTag() : UpperCase(path.substr(dot + 1));
}

ErrorCode WriteSampleFile(const std::string& path, const SampleHeader& header,
                          const std::vector<uint16_t>& words) {
  const FormatTag tag = TagOfPath(path);
  auto c = std::make_unique<Conversion>();
  InitSmpExtras(c->extras, header);
  File out = platform::CreateFile(path);
  if (!out.IsOpen()) return kCantWrite;
  if (ErrorCode e = WriteHeader(tag, out, header); e != kOk) return e;
  if (tag == kTagSds) InitSdsPacketWriter(c->writer, header);
  for (size_t next = 0; next < words.size(); next += c->block.count) {
    c->block.count = static_cast<uint16_t>(std::min<size_t>(kMaxBlockSamples, words.size() - next));
    std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(next), c->block.count, c->block.words);
    ErrorCode e = tag == kTagSds ? WriteSdsPackets(c->writer, out, c->block)
                                 : WriteSampleBlock(out, c->block, tag, header.bits);
    if (e != kOk) return e;
  }
  ErrorCode e = kOk;
  if (tag == kTagSds) e = FlushSdsPacketWriter(c->writer, out);
  if (tag == kTagSmp) e = WriteSmpTrailer(out, header, c->extras);
  if (!out.Close() && e == kOk) e = kCantWrite;
  return e;
}

ErrorCode ReadSampleFile(const std::string& path, SampleHeader& header,
                         std::vector<uint16_t>& words) {
  const FormatTag tag = TagOfPath(path);
  auto c = std::make_unique<Conversion>();
  File in = platform::OpenForReading(path);
  if (!in.IsOpen()) return kCantRead;
  if (ErrorCode e = ReadHeader(tag, in, header, c->extras); e != kOk) return e;
  words.clear();
  for (int32_t remaining = header.length; remaining > 0; remaining -= c->block.count) {
    if (ErrorCode e = ReadBlock(tag, in, header, remaining, c->block); e != kOk) return e;
    words.insert(words.end(), c->block.words, c->block.words + c->block.count);
  }
  return kOk;
}

int16_t SignalOf(uint16_t word, const FormatTag& tag, uint8_t bits) {
  return static_cast<int16_t>(IsTwosComplement(tag, bits) ? word : word ^ 0x8000);
}

uint16_t WordOf(int16_t signal, const FormatTag& tag, uint8_t bits) {
  uint16_t word = static_cast<uint16_t>(signal);
  return IsTwosComplement(tag, bits) ? word : static_cast<uint16_t>(word ^ 0x8000);
}

ErrorCode ConvertWithLibrary(const std::string& sourcePath, const std::string& destinationPath,
                             uint8_t newBits) {
  const FormatTag from = TagOfPath(sourcePath);
  const FormatTag to = TagOfPath(destinationPath);
  auto c = std::make_unique<Conversion>();

  File in = platform::OpenForReading(sourcePath);
  if (!in.IsOpen()) return kCantRead;
  if (ErrorCode e = ReadHeader(from, in, c->source, c->extras); e != kOk) return e;
  if (from != kTagSmp) InitSmpExtras(c->extras, c->source);

  c->destination = c->source;
  if (newBits != 0) c->destination.bits = newBits;
  if (to == kTagSds && c->destination.bits < 8) c->destination.bits = 8;
  if (to == kTagSmp) c->destination.bits = 16;

  File out = platform::CreateFile(destinationPath);
  if (!out.IsOpen()) return kCantWrite;
  if (ErrorCode e = WriteHeader(to, out, c->destination); e != kOk) return e;
  if (to == kTagSds) InitSdsPacketWriter(c->writer, c->destination);

  const uint8_t sourceBits = c->source.bits;
  const uint8_t targetBits = c->destination.bits;
  for (int32_t remaining = c->source.length; remaining > 0; remaining -= c->block.count) {
    ErrorCode e = ReadBlock(from, in, c->source, remaining, c->block);
    if (e != kOk) return e;
    SetBlockSignedness(c->block, from, sourceBits);
    if (newBits != 0) ReduceBlockBits(c->block, newBits);
    ConvertBlockSignedness(c->block, to, targetBits);
    e = to == kTagSds ? WriteSdsPackets(c->writer, out, c->block)
                      : WriteSampleBlock(out, c->block, to, targetBits);
    if (e != kOk) return e;
  }

  ErrorCode e = kOk;
  if (to == kTagSds) e = FlushSdsPacketWriter(c->writer, out);
  if (to == kTagSmp) e = WriteSmpTrailer(out, c->destination, c->extras);
  if (!out.Close() && e == kOk) e = kCantWrite;
  return e;
}

}  // namespace kwm::test
