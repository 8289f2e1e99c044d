// The copy from a source file into a sink, step by step, shared by the converter and
// the sender: what reaches the sink, and how each way of ending is told.
#include "formats/block_pump.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/files.hpp"
#include "formats/file_sink.hpp"
#include "formats/format_table.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A sink that records every block it is handed (in two's complement), refusing block
// refuseAt (1-based) when set.
class RecordingSink final : public BlockSink {
 public:
  int refuseAt = 0;
  std::vector<uint16_t> blockSizes;
  std::vector<uint16_t> words;
  ErrorCode Begin(const SampleHeader&) override { return kOk; }
  ErrorCode Take(SampleBlock& block) override {
    if (static_cast<int>(blockSizes.size()) + 1 == refuseAt) return kCantWrite;
    ConvertBlockSignedness(block, true);
    blockSizes.push_back(block.count);
    words.insert(words.end(), block.words, block.words + block.count);
    return kOk;
  }
  ErrorCode Finish() override { return kOk; }
};

class StopAfter final : public PumpWatcher {
 public:
  explicit StopAfter(int blocks) : blocks_(blocks) {}
  std::vector<int32_t> seen;
  bool Moved(int32_t samplesRead) override {
    seen.push_back(samplesRead);
    return static_cast<int>(seen.size()) == blocks_;
  }

 private:
  int blocks_;
};

// 16-bit KWM data (offset binary, little-endian): sample i is i * 300 in two's complement.
struct RawSource {
  TempDir dir;
  SampleHeader header;
  platform::File file;
  explicit RawSource(int samples) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < samples; ++i) {
      const auto word = static_cast<uint16_t>((i * 300) ^ 0x8000);
      bytes.push_back(static_cast<uint8_t>(word));
      bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    WriteBytes(dir / "data", bytes);
    header.bits = 16;
    header.stored = LayoutOf(kTagKwm, header);
    file = platform::OpenForReading(dir / "data");
  }
};

uint16_t Expected(int i, uint8_t keepBits) {
  const auto word = static_cast<uint16_t>(i * 300);
  return keepBits == 0 ? word : static_cast<uint16_t>(word & (0xFFFF << (16 - keepBits)));
}

TEST(BlockPump, MovesStepByStepAndTellsHowItEnded) {
  const struct {
    const char* what;
    int inFile;
    int32_t length;
    uint8_t keepBits;
    int stopAfter;  // blocks; 0: never
    int refuseAt;   // block the sink refuses; 0: none
    PumpEnd end;
    std::vector<uint16_t> blocks;  // sizes the sink took
  } cases[] = {
      {"whole file", 250, 250, 0, 0, 0, PumpEnd::kDone, {100, 100, 50}},
      {"shorter length", 250, 120, 0, 0, 0, PumpEnd::kDone, {100, 20}},
      {"narrowed", 250, 250, 4, 0, 0, PumpEnd::kDone, {100, 100, 50}},
      {"source ends at a step", 200, 250, 0, 0, 0, PumpEnd::kSourceFailed, {100, 100}},
      {"source cut in a step", 230, 250, 0, 0, 0, PumpEnd::kSourceFailed, {100, 100}},
      {"stopped by the user", 250, 250, 0, 2, 0, PumpEnd::kStopped, {100, 100}},
      {"sink refuses", 250, 250, 0, 0, 2, PumpEnd::kSinkFailed, {100}},
      {"nothing to move", 250, 0, 0, 0, 0, PumpEnd::kDone, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawSource raw(c.inFile);
    FileSource source(raw.file, raw.header, 100);
    RecordingSink sink;
    sink.refuseAt = c.refuseAt;
    StopAfter watcher(c.stopAfter);
    SampleBlock block;
    const PumpResult result = PumpBlocks(source, sink, c.length, c.keepBits, block, watcher);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.code, c.end == PumpEnd::kSourceFailed ? kCantRead
                           : c.end == PumpEnd::kSinkFailed ? kCantWrite
                                                           : kOk);
    EXPECT_EQ(sink.blockSizes, c.blocks);
    for (size_t i = 0; i < sink.words.size(); ++i) {
      ASSERT_EQ(sink.words[i], Expected(static_cast<int>(i), c.keepBits)) << i;
    }
    // The watcher hears of every block the sink took, with the samples read so far.
    int32_t read = 0;
    for (size_t i = 0; i < watcher.seen.size(); ++i) {
      read += c.blocks[i];
      EXPECT_EQ(watcher.seen[i], read);
    }
    if (c.end == PumpEnd::kSourceFailed) {
      EXPECT_EQ(source.FailedPosition(), 200);
    }
  }
}

TEST(FileSink, SdsFilesEndWithAClosingPacketOrExactlyTheDump) {
  // 80 samples fill two packets of 16-bit data exactly (40 samples of 3 bytes each).
  const struct {
    SdsFileEnd end;
    int32_t samples;
    size_t packets;
  } cases[] = {
      {SdsFileEnd::kClosingPacket, 80, 3},
      {SdsFileEnd::kExactPackets, 80, 2},
      {SdsFileEnd::kClosingPacket, 90, 3},
      {SdsFileEnd::kExactPackets, 90, 3},
  };
  for (const auto& c : cases) {
    TempDir dir;
    platform::File file = platform::CreateFile(dir / "OUT.SDS");
    SmpExtras extras;
    FileSink sink(file, kSdsFormat, extras, c.end);
    SampleHeader header;
    InitSampleHeader(header);
    header.bits = 16;
    header.length = c.samples;
    ASSERT_EQ(sink.Begin(header), kOk);
    SampleBlock block;
    block.count = static_cast<uint16_t>(c.samples);
    ASSERT_EQ(sink.Take(block), kOk);
    ASSERT_EQ(sink.Finish(), kOk);
    EXPECT_EQ(sink.PacketsWritten(), c.packets);
    EXPECT_EQ(sink.SamplesWritten(), c.samples);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(dir / "OUT.SDS").size(), 21 + 127 * c.packets);
  }
}

}  // namespace
}  // namespace kwm
