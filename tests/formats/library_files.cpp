/*
 * Reads, writes and converts whole sample files through the format table, as the copy loop does.
 * The path's extension picks a FormatDescriptor, whose header function runs first. The samples
 * then move in blocks, and finally the SDS packets are flushed or the format's trailer is written.
 * Each call allocates one Conversion holding the headers, the SMP extras, the block and the SDS
 * writer. Conversion also moves each block between the sign conventions of source and destination.
 */
#include "tests/formats/library_files.hpp"

#include <algorithm>
#include <memory>

#include "platform/files.hpp"
#include "samplelib/codec.hpp"
#include "samplelib/format_table.hpp"
#include "samplelib/formats.hpp"
#include "samplelib/sds.hpp"
#include "samplelib/text.hpp"

namespace kwm::test {
namespace {

// This is the block size in samples for formats that are not stored in packets.
constexpr int32_t kFileBlockSamples = 5000;

ErrorCode ReadHeader(const FormatTag& tag, File& file, SampleHeader& header, SmpExtras& extras) {
  const FormatDescriptor* format = FindFormat(tag);
  // An unknown tag, or a format that cannot be read, gives kIllegalFormat before the file is
  // touched.
  if (format == nullptr || !format->readable) return kIllegalFormat;
  return format->readHeader(file, header, extras);
}

ErrorCode WriteHeader(const FormatTag& tag, File& file, const SampleHeader& header,
                      const SmpExtras& extras) {
  const FormatDescriptor* format = FindFormat(tag);
  if (format == nullptr || format->writeHeader == nullptr) return kIllegalFormat;
  return format->writeHeader(file, header, extras);
}

// The next block of the copy loop: one SDS packet's worth, or up to 5000 samples.
ErrorCode ReadBlock(const FormatTag&, File& file, const SampleHeader& header, int32_t remaining,
                    SampleBlock& block) {
  // want is whole samples, at most one packet's worth, and is passed on as a byte count (want *
  // perSample).
  if (header.stored.packets) {
    uint16_t perSample = SdsBytesPerSample(header.bits);
    int32_t want = std::min<int32_t>(kPacketDataSize / perSample, remaining);
    return ReadSdsPacket(header, file, block, static_cast<uint16_t>(want * perSample));
  }
  // header.stored gives the file's layout. The last block may hold fewer than 5000 samples.
  int32_t want = std::min(kFileBlockSamples, remaining);
  return ReadSampleBlock(file, block, header.stored, static_cast<uint16_t>(want));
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
  // The text after the last dot, upper-cased, is the tag, so "NOTE.flac" gives FLAC. A path with
  // no dot gives a default FormatTag.
  return dot == std::string::npos ? FormatTag() : UpperCase(path.substr(dot + 1));
}

ErrorCode WriteSampleFile(const std::string& path, const SampleHeader& header,
                          const std::vector<uint16_t>& words) {
  const FormatTag tag = TagOfPath(path);
  auto c = std::make_unique<Conversion>();
  // With no source file, the extras can only come from the header.
  InitSmpExtras(c->extras, header);
  File out = platform::CreateFile(path);
  if (!out.IsOpen()) return kCantWrite;
  if (ErrorCode e = WriteHeader(tag, out, header, c->extras); e != kOk) return e;
  if (tag == kTagSds) InitSdsPacketWriter(c->writer, header);
  // next advances by the count set in the body, so every chunk but the last is kMaxBlockSamples
  // long. An empty vector writes no block.
  for (size_t next = 0; next < words.size(); next += c->block.count) {
    c->block.count = static_cast<uint16_t>(std::min<size_t>(kMaxBlockSamples, words.size() - next));
    std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(next), c->block.count, c->block.words);
    ErrorCode e = tag == kTagSds ? WriteSdsPackets(c->writer, out, c->block)
                                 : WriteSampleBlock(out, c->block, tag, header.bits);
    if (e != kOk) return e;
  }
  ErrorCode e = kOk;
  if (tag == kTagSds) e = FlushSdsPacketWriter(c->writer, out);
  const FormatDescriptor* format = FindFormat(tag);
  // format is non-null here, because WriteHeader returns kIllegalFormat for a tag without a
  // descriptor.
  if (tag != kTagSds && format->writeTrailer != nullptr) {
    e = format->writeTrailer(out, header, c->extras);
  }
  // A failed close turns kOk into kCantWrite but never hides an earlier error.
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
  // words is cleared only after the header is read. Blocks are appended until header.length
  // samples have arrived, and a length of 0 or below reads none.
  words.clear();
  for (int32_t remaining = header.length; remaining > 0; remaining -= c->block.count) {
    if (ErrorCode e = ReadBlock(tag, in, header, remaining, c->block); e != kOk) return e;
    words.insert(words.end(), c->block.words, c->block.words + c->block.count);
  }
  return kOk;
}

int16_t SignalOf(uint16_t word, const FormatTag& tag, uint8_t bits) {
  // Offset formats flip bit 15. A 16-bit KWM word 0x8000 is signal 0, while a two's complement
  // 0x8000 is -32768. WordOf undoes this, so WordOf(SignalOf(w)) == w.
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
  // An SMP source keeps the extras its reader gave. Any other source builds them from the header
  // just read.
  if (from != kTagSmp) InitSmpExtras(c->extras, c->source);

  c->destination = c->source;
  // A non-zero newBits overrides the width. settleHeader then adjusts the copy for the destination
  // format.
  if (newBits != 0) c->destination.bits = newBits;
  const FormatDescriptor* format = FindFormat(to);
  if (format != nullptr && format->settleHeader != nullptr) format->settleHeader(c->destination);

  File out = platform::CreateFile(destinationPath);
  if (!out.IsOpen()) return kCantWrite;
  if (ErrorCode e = WriteHeader(to, out, c->destination, c->extras); e != kOk) return e;
  if (to == kTagSds) InitSdsPacketWriter(c->writer, c->destination);

  // The source width decides how words are read, and the destination width, taken after newBits
  // and settleHeader, decides how they are written.
  const uint8_t sourceBits = c->source.bits;
  const uint8_t targetBits = c->destination.bits;
  for (int32_t remaining = c->source.length; remaining > 0; remaining -= c->block.count) {
    ErrorCode e = ReadBlock(from, in, c->source, remaining, c->block);
    if (e != kOk) return e;
    // Each block leaves the source convention, is cut to newBits, and then takes on the
    // destination convention.
    SetBlockSignedness(c->block, from, sourceBits);
    if (newBits != 0) ReduceBlockBits(c->block, newBits);
    ConvertBlockSignedness(c->block, to, targetBits);
    e = to == kTagSds ? WriteSdsPackets(c->writer, out, c->block)
                      : WriteSampleBlock(out, c->block, LayoutOf(to, c->destination));
    if (e != kOk) return e;
  }

  ErrorCode e = kOk;
  if (to == kTagSds) e = FlushSdsPacketWriter(c->writer, out);
  // format is non-null here, because WriteHeader succeeded.
  if (to != kTagSds && format->writeTrailer != nullptr) {
    e = format->writeTrailer(out, c->destination, c->extras);
  }
  // A failed close only replaces kOk.
  if (!out.Close() && e == kOk) e = kCantWrite;
  return e;
}

}  // namespace kwm::test
