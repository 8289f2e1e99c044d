/*
 * Reads, writes and converts sample files through the library's format table, choosing the format
 * by the file name's extension. WriteSampleFile feeds caller-given words to a FileSink in blocks.
 * ReadSampleFile pulls a whole file's words from a FileSource. ConvertWithLibrary joins a source
 * to a sink through PumpBlocks, with a watcher that never stops it. Each keeps its headers, extras
 * and block in a heap-allocated Conversion.
 */
#include "tests/support/library_files.hpp"

#include <algorithm>
#include <memory>

#include "platform/files.hpp"
#include "formats/block_pump.hpp"
#include "core/codec.hpp"
#include "formats/file_sink.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"
#include "formats/sds_layout.hpp"
#include "core/text.hpp"

namespace kwm::test {
namespace {

// Step size for sources whose header names no format, and the size passed to a format's
// stepSamples.
constexpr uint16_t kFileBlockSamples = 5000;

// The format that reads files of the tag, or nullptr.
const FormatDescriptor* ReaderOf(const FormatTag& tag) {
  const FormatDescriptor* format = FindFormat(tag);
  // A format counts as a reader when it is flagged readable, and as a writer below when it has an
  // openWriter.
  return format != nullptr && format->readable ? format : nullptr;
}

// The format that writes files of the tag, or nullptr.
const FormatDescriptor* WriterOf(const FormatTag& tag) {
  const FormatDescriptor* format = FindFormat(tag);
  return format != nullptr && format->openWriter != nullptr ? format : nullptr;
}

// Samples per step of the copy loop as the source's format takes them (5000 raw).
uint16_t StepSamples(const SampleHeader& header) {
  const FormatDescriptor* format = header.stored.format;
  return format != nullptr ? format->stepSamples(header, kFileBlockSamples) : kFileBlockSamples;
}

// A copy nobody interrupts.
class NoWatcher final : public PumpWatcher {
 public:
  bool Moved(int32_t) override { return false; }
};

// Everything one conversion holds, kept off the stack.
struct Conversion {
  SampleHeader source;
  SampleHeader destination;
  SmpExtras extras;
  SampleBlock block;
};

}  // namespace

FormatTag TagOfPath(const std::string& path) {
  size_t dot = path.rfind('.');
  // "out/take.smp" gives the tag "SMP"; a path with no dot gives an empty tag.
  return dot == std::string::npos ? FormatTag() : UpperCase(path.substr(dot + 1));
}

ErrorCode WriteSampleFile(const std::string& path, const SampleHeader& header,
                          const std::vector<uint16_t>& words) {
  const FormatTag tag = TagOfPath(path);
  auto c = std::make_unique<Conversion>();
  InitSmpExtras(c->extras, header);
  File out = platform::CreateFile(path);
  if (!out.IsOpen()) return kCantWrite;
  const FormatDescriptor* format = WriterOf(tag);
  if (format == nullptr) return kIllegalFormat;
  FileSink sink(out, *format, c->extras);
  if (ErrorCode e = sink.Begin(header); e != kOk) return e;
  // The words are already in the format's sign convention: the sink leaves them so.
  SetBlockSignedness(c->block, tag, header.bits);
  // The loop advances by the count just set, so each pass takes the next slice: at most
  // kMaxBlockSamples words, with the last slice taking whatever remains.
  for (size_t next = 0; next < words.size(); next += c->block.count) {
    c->block.count = static_cast<uint16_t>(std::min<size_t>(kMaxBlockSamples, words.size() - next));
    std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(next), c->block.count, c->block.words);
    if (ErrorCode e = sink.Take(c->block); e != kOk) return e;
  }
  ErrorCode e = sink.Finish();
  // A failing close turns success into kCantWrite but never hides an earlier error from the sink.
  if (!out.Close() && e == kOk) e = kCantWrite;
  return e;
}

ErrorCode ReadSampleFile(const std::string& path, SampleHeader& header,
                         std::vector<uint16_t>& words) {
  const FormatTag tag = TagOfPath(path);
  auto c = std::make_unique<Conversion>();
  File in = platform::OpenForReading(path);
  if (!in.IsOpen()) return kCantRead;
  const FormatDescriptor* format = ReaderOf(tag);
  if (format == nullptr) return kIllegalFormat;
  if (ErrorCode e = format->readHeader(in, header, c->extras); e != kOk) return e;
  FileSource source(in, header, StepSamples(header));
  words.clear();
  // Each read takes the smaller of the source's step and what remains: a 12000-sample file with a
  // 5000-sample step is read as 5000, 5000 and 2000.
  for (int32_t remaining = header.length; remaining > 0; remaining -= c->block.count) {
    const auto n = static_cast<uint16_t>(std::min<int32_t>(source.StepSamples(), remaining));
    if (ErrorCode e = source.Read(c->block, n); e != kOk) return e;
    words.insert(words.end(), c->block.words, c->block.words + c->block.count);
  }
  return kOk;
}

int16_t SignalOf(uint16_t word, const FormatTag& tag, uint8_t bits) {
  // For offset-binary words the top bit is flipped: 0x8000 gives 0, 0x0000 gives -32768 and 0xFFFF
  // gives 32767; two's-complement words pass unchanged.
  return static_cast<int16_t>(IsTwosComplement(tag, bits) ? word : word ^ 0x8000);
}

uint16_t WordOf(int16_t signal, const FormatTag& tag, uint8_t bits) {
  uint16_t word = static_cast<uint16_t>(signal);
  // The inverse of SignalOf, so for the same tag and bits WordOf(SignalOf(w)) returns w for any
  // word.
  return IsTwosComplement(tag, bits) ? word : static_cast<uint16_t>(word ^ 0x8000);
}

ErrorCode ConvertWithLibrary(const std::string& sourcePath, const std::string& destinationPath,
                             uint8_t newBits) {
  const FormatTag from = TagOfPath(sourcePath);
  const FormatTag to = TagOfPath(destinationPath);
  auto c = std::make_unique<Conversion>();

  File in = platform::OpenForReading(sourcePath);
  if (!in.IsOpen()) return kCantRead;
  const FormatDescriptor* reader = ReaderOf(from);
  if (reader == nullptr) return kIllegalFormat;
  if (ErrorCode e = reader->readHeader(in, c->source, c->extras); e != kOk) return e;
  // SMP sources keep the extras their reader returned; the extras for other formats are derived
  // from the source header.
  if (from != kTagSmp) InitSmpExtras(c->extras, c->source);

  c->destination = c->source;
  // A newBits of 0 keeps the source's sample width; settleHeader then lets the writer adjust the
  // destination header before it is written.
  if (newBits != 0) c->destination.bits = newBits;
  const FormatDescriptor* writer = WriterOf(to);
  if (writer != nullptr && writer->settleHeader != nullptr) writer->settleHeader(c->destination);

  File out = platform::CreateFile(destinationPath);
  if (!out.IsOpen()) return kCantWrite;
  if (writer == nullptr) return kIllegalFormat;
  FileSink sink(out, *writer, c->extras);
  if (ErrorCode e = sink.Begin(c->destination); e != kOk) return e;

  FileSource source(in, c->source, StepSamples(c->source));
  NoWatcher watcher;
  const PumpResult pumped =
      PumpBlocks(source, sink, c->source.length, newBits, c->block, watcher);
  if (pumped.end != PumpEnd::kDone) return pumped.code;
  // When the pump stops short of the header's length, the missing count, capped at one step, is
  // requested once more.
  if (source.SamplesRead() < c->source.length) {
    // The source ended early: the read that meets its end gives the reader's code.
    const auto n = static_cast<uint16_t>(
        std::min<int32_t>(source.StepSamples(), c->source.length - source.SamplesRead()));
    if (ErrorCode e = source.Read(c->block, n); e != kOk) return e;
  }

  ErrorCode e = sink.Finish();
  if (!out.Close() && e == kOk) e = kCantWrite;
  return e;
}

}  // namespace kwm::test
