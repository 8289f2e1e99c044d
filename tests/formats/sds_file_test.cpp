// SDS files: the packet writer's layout, reading headers and packets back, and every
// failure of the readers.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "platform/process.hpp"
#include "formats/sds_layout.hpp"
#include "tests/support/format_fixture.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm {
namespace {

using test::Bytes;
using test::Prefix;
using test::ScratchFile;

// Builds SDS dump files through the packet writer and checks them byte by byte at fixed offsets: a
// 21-byte dump header, then 127-byte packets. WriteDump drives the writer in a fixed order:
// WriteSdsHeader, InitSdsPacketWriter, one WriteSdsPackets per block, then FlushSdsPacketWriter,
// whose counters are read afterwards. The read tests call ReadSdsHeader first and then
// ReadSdsPacket with a byte count per packet. Corrupted or cut copies of the same dumps pin down
// which error code each reader check returns.
SampleHeader SdsSample(uint8_t bits, int32_t length, uint8_t channel = 0) {
  SampleHeader header;
  header.bits = bits;
  header.rate = 25000;  // a period of exactly 40000 ns
  header.length = length;
  // For the 250-sample dumps read back below, the loop starts at 250 / 4 = 62 and ends at 249.
  header.loopStart = length / 4;
  header.loopEnd = length > 0 ? length - 1 : 0;
  header.loopType = LoopAlternating;
  header.channel = channel;
  header.number = 300;
  return header;
}

// A recognisable word for sample i: never 0 in the groups of any width.
uint16_t TestWord(int32_t i) {
  // The subtracted part is always below 0x7000, so every word lies between 0x9000 and 0xFFFF; i =
  // 1 gives 0xFFFF - 0x0104 = 0xFEFB.
  return static_cast<uint16_t>(0xFFFF - (i * 0x0104) % 0x7000);
}

// The file's bytes plus the writer's two counters, taken after the flush so they include the final
// packet.
struct Dump {
  Bytes bytes;
  uint32_t packetsWritten = 0;
  uint32_t samplesWritten = 0;
};

// Writes an SDS file of header.length test words, fed to the packet writer in blocks of
// the given sizes (the last size repeats).
Dump WriteDump(const SampleHeader& header, std::vector<int32_t> blockSizes = {5000}) {
  ScratchFile scratch;
  auto writer = std::make_unique<SdsPacketWriter>();
  auto block = std::make_unique<SampleBlock>();
  Dump dump;
  dump.bytes = scratch.WrittenBy([&](File& file) {
    ASSERT_EQ(WriteSdsHeader(file, header), kOk);
    InitSdsPacketWriter(*writer, header);
    int32_t next = 0;
    // b stops at the last index, so with {39, 41, 6000} every block after the second asks for 6000
    // words.
    for (size_t b = 0; next < header.length; b = std::min(b + 1, blockSizes.size() - 1)) {
      // A block never goes past header.length: the 6000 asked for above is cut to what remains of
      // the 5037.
      block->count = static_cast<uint16_t>(std::min(blockSizes[b], header.length - next));
      for (uint16_t i = 0; i < block->count; ++i) block->words[i] = TestWord(next + i);
      next += block->count;
      ASSERT_EQ(WriteSdsPackets(*writer, file, *block), kOk);
    }
    ASSERT_EQ(FlushSdsPacketWriter(*writer, file), kOk);
  });
  dump.packetsWritten = writer->packetsWritten;
  dump.samplesWritten = writer->samplesWritten;
  return dump;
}

// The 21-byte dump header comes first, then one 127-byte packet per k; packet 2 starts at 21 + 254
// = 275.
constexpr size_t PacketOffset(uint32_t k) {
  return 21 + 127 * size_t{k};
}

TEST(SdsFile, SizesAndLastPacketOfTheWorkedExamples) {
  // Each row gives one packet more than the full packets: at 16 bits a sample takes 3 bytes, 40
  // fit in 120, so 100 samples give 2 full packets, 20 samples (60 bytes) in a third, and 21 + 3 *
  // 127 = 402 bytes. 61 samples at 8 bits (2 bytes, 60 per packet) leave one sample, that is 2
  // meaningful bytes.
  const struct {
    int32_t length;
    uint8_t bits;
    uint32_t packets;
    size_t size;
    size_t lastMeaningfulBytes;
  } cases[] = {
      {100, 16, 3, 402, 60},  // two full packets and 20 samples
      {80, 16, 3, 402, 0},    // a whole number of packets: one more of zeros
      {0, 16, 1, 148, 0},    {61, 8, 2, 275, 2}, {31, 24, 2, 275, 4}, {121, 4, 2, 275, 1},
  };
  for (const auto& c : cases) {
    Dump dump = WriteDump(SdsSample(c.bits, c.length));
    EXPECT_EQ(dump.packetsWritten, c.packets) << c.length;
    EXPECT_EQ(dump.samplesWritten, static_cast<uint32_t>(c.length));
    ASSERT_EQ(dump.bytes.size(), c.size) << c.length;
    // The last packet's samples come first, then zeros.
    const size_t data = PacketOffset(c.packets - 1) + 5;
    const uint8_t perSample = SdsBytesPerSample(c.bits);
    // Index of the last packet's first sample: for 100 samples at 16 bits it is 2 * 40 = 80, so
    // data byte i holds group i % 3 of sample 80 + i / 3.
    const int32_t first = static_cast<int32_t>(c.packets - 1) * (120 / perSample);
    for (size_t i = 0; i < 120; ++i) {
      uint8_t expected = 0;
      if (i < c.lastMeaningfulBytes) {
        expected = SampleToGroups(TestWord(first + i / perSample), c.bits)[i % perSample];
      }
      EXPECT_EQ(dump.bytes[data + i], expected) << c.length << " " << i;
    }
  }
}

// The file depends only on the sample sequence, not on how it is split across WriteSdsPackets
// calls, including one word per call and splits that end mid-packet.
TEST(SdsFile, BlockSizesDoNotChangeTheFile) {
  Bytes whole = WriteDump(SdsSample(16, 5037), {5037}).bytes;
  EXPECT_EQ(WriteDump(SdsSample(16, 5037), {5000, 37}).bytes, whole);
  EXPECT_EQ(WriteDump(SdsSample(16, 5037), {1}).bytes, whole);
  EXPECT_EQ(WriteDump(SdsSample(16, 5037), {39, 41, 6000}).bytes, whole);
}

TEST(SdsFile, PacketNumbersWrapAndTheChannelRepeats) {
  // 129 * 40 samples fill 129 packets exactly, so a 130th all-zero packet follows; packets 128 and
  // 129 carry the numbers 0 and 1.
  Dump dump = WriteDump(SdsSample(16, 129 * 40, 5));
  ASSERT_EQ(dump.packetsWritten, 130u);
  ASSERT_EQ(dump.bytes.size(), PacketOffset(130));
  // Byte 2 of the dump header is the channel, the same byte position as in every packet.
  EXPECT_EQ(dump.bytes[2], 0x05);
  for (uint32_t k = 0; k < 130; ++k) {
    EXPECT_EQ(dump.bytes[PacketOffset(k) + 2], 0x05) << k;
    EXPECT_EQ(dump.bytes[PacketOffset(k) + 4], k % 128) << k;
  }
}

// Reads a dump the way the copy loop does: one packet's worth, or what remains.
void ReadBack(File& file, const SampleHeader& header, std::vector<uint16_t>& words) {
  auto block = std::make_unique<SampleBlock>();
  uint16_t perSample = SdsBytesPerSample(header.bits);
  // Subtracting block->count only works because each read is asserted to return exactly want
  // samples.
  for (int32_t remaining = header.length; remaining > 0; remaining -= block->count) {
    int32_t want = std::min<int32_t>(120 / perSample, remaining);
    // Set to 1 before every read so the check below proves the reader writes 0 rather than leaving
    // the field alone.
    block->signedData = 1;
    ASSERT_EQ(ReadSdsPacket(header, file, *block, static_cast<uint16_t>(want * perSample)), kOk);
    ASSERT_EQ(block->count, want);
    ASSERT_EQ(block->signedData, 0);
    words.insert(words.end(), block->words, block->words + block->count);
  }
}

TEST(SdsFile, RoundTripAtEveryWidth) {
  // The widths cover 1 to 4 bytes per sample and both sides of the 8 and 14/15 limits of the
  // kept-bits mask.
  for (uint8_t bits : {1, 7, 8, 10, 14, 15, 16, 20, 21, 22, 24, 28}) {
    SampleHeader written = SdsSample(bits, 250, 9);
    ScratchFile scratch;
    File file = scratch.Holding(WriteDump(written).bytes);
    SampleHeader read;
    ASSERT_EQ(ReadSdsHeader(file, read), kOk);
    EXPECT_EQ(read.channel, 9);
    EXPECT_EQ(read.number, 300);
    EXPECT_EQ(read.bits, bits);
    EXPECT_EQ(read.rate, 25000);
    EXPECT_EQ(read.length, 250);
    EXPECT_EQ(read.loopStart, 62);
    EXPECT_EQ(read.loopEnd, 249);
    EXPECT_EQ(read.loopType, LoopAlternating);
    EXPECT_EQ(read.channels, 1);
    EXPECT_EQ(read.version, 1);
    EXPECT_TRUE(read.name.empty());
    std::vector<uint16_t> words;
    ReadBack(file, read, words);
    ASSERT_EQ(words.size(), 250u);
    // Widths under 8 keep the top 7 bits, 8 keeps 8, 9 to 14 keep 14, and 15 and up keep all 16.
    uint16_t kept = bits < 8 ? 0xFE00 : bits == 8 ? 0xFF00 : bits < 15 ? 0xFFFC : 0xFFFF;
    for (int32_t i = 0; i < 250; ++i)
      ASSERT_EQ(words[i], TestWord(i) & kept) << int(bits) << " " << i;
  }
}

TEST(SdsFile, PeriodsAndRates) {
  // The header stores a period in whole nanoseconds: 44100 Hz gives 22675.7 ns, stored as 22675,
  // and 1e9 / 22675 = 44101.4 reads back as 44101. 22050 (45351 ns) and 8000 (125000 ns) come back
  // unchanged.
  for (auto [rate, readBack] : {std::pair{22050, 22050}, {44100, 44101}, {8000, 8000}}) {
    SampleHeader header = SdsSample(16, 0);
    header.rate = rate;
    ScratchFile scratch;
    File file = scratch.Holding(WriteDump(header).bytes);
    SampleHeader read;
    ASSERT_EQ(ReadSdsHeader(file, read), kOk);
    EXPECT_EQ(read.rate, readBack);
  }
}

// Of 100 samples, the third read wants the remaining 20 (60 bytes); the position then equals the
// file size 402, so the reader has also passed the unused 60 data bytes, the checksum and the end
// mark.
TEST(SdsFile, ShortLastPacketIsReadAndItsRestSkipped) {
  ScratchFile scratch;
  File file = scratch.Holding(WriteDump(SdsSample(16, 100)).bytes);
  SampleHeader header;
  ASSERT_EQ(ReadSdsHeader(file, header), kOk);
  SampleBlock block;
  ASSERT_EQ(ReadSdsPacket(header, file, block, 120), kOk);
  ASSERT_EQ(ReadSdsPacket(header, file, block, 120), kOk);
  ASSERT_EQ(ReadSdsPacket(header, file, block, 60), kOk);
  EXPECT_EQ(block.count, 20);
  EXPECT_EQ(block.words[19], TestWord(99));
  EXPECT_EQ(file.Position(), 402);
}

// The reader still returns a packet's data when its channel, number and checksum are all wrong.
TEST(SdsFile, ChecksumNumberAndChannelOfPacketsAreNotChecked) {
  Bytes bytes = WriteDump(SdsSample(16, 40)).bytes;
  bytes[PacketOffset(0) + 2] = 0x0F;    // another channel
  bytes[PacketOffset(0) + 4] = 0x55;    // out of order
  bytes[PacketOffset(0) + 125] ^= 0x3;  // wrong checksum
  ScratchFile scratch;
  File file = scratch.Holding(bytes);
  SampleHeader header;
  ASSERT_EQ(ReadSdsHeader(file, header), kOk);
  SampleBlock block;
  ASSERT_EQ(ReadSdsPacket(header, file, block, 120), kOk);
  EXPECT_EQ(block.words[39], TestWord(39));
}

TEST(SdsFile, HeaderErrors) {
  const Bytes good = Prefix(WriteDump(SdsSample(16, 0)).bytes, 21);
  const struct {
    size_t offset;
    uint8_t value;
    ErrorCode code;
  } cases[] = {
      {0, 0xF1, kNotSysexFile},
      {1, 0x7F, kNotSysexFile},
      {3, 0x03, kNotSdsFile},
      {3, 0x02, kNotSdsFile},
      {20, 0x00, kMissingEox},
      {6, 29, kIllegalFormat},
      {6, 255, kIllegalFormat},
      {6, 28, kOk},
      {6, 0, kOk},
      {2, 0x7F, kOk},  // any channel byte
  };
  for (const auto& c : cases) {
    Bytes bytes = good;
    bytes[c.offset] = c.value;
    ScratchFile scratch;
    File file = scratch.Holding(bytes);
    SampleHeader header;
    EXPECT_EQ(ReadSdsHeader(file, header), c.code) << c.offset << " " << int(c.value);
  }
  // Fields before the failing check keep what was read.
  Bytes wrongSubId = good;
  // Both bytes change, so the channel at offset 2 is read and stored before the sub-ID at offset 3
  // fails.
  wrongSubId[2] = 0x09;
  wrongSubId[3] = 0x03;
  ScratchFile scratch;
  File file = scratch.Holding(wrongSubId);
  SampleHeader header;
  EXPECT_EQ(ReadSdsHeader(file, header), kNotSdsFile);
  EXPECT_EQ(header.channel, 9);
}

// Unlike the packet reader below, the header reader reports any short header as kCantRead,
// whichever field the cut falls in.
TEST(SdsFile, HeaderCutAnywhereIsTruncated) {
  const Bytes good = WriteDump(SdsSample(16, 0)).bytes;
  for (size_t cut = 0; cut < 21; ++cut) {
    ScratchFile scratch;
    File file = scratch.Holding(Prefix(good, cut));
    SampleHeader header;
    EXPECT_EQ(ReadSdsHeader(file, header), kCantRead) << cut;
  }
}

// Reads the first packet of a dump of 40 16-bit samples cut after `cut` packet bytes.
ErrorCode ReadCutPacket(size_t cut, uint16_t n) {
  // Static, so the dump is built once and one scratch file serves all 256 calls of the next test.
  static const Bytes dump = WriteDump(SdsSample(16, 40)).bytes;
  static ScratchFile scratch;
  // The 21-byte header, then only the first cut bytes of packet 0.
  File file = scratch.Holding(Prefix(dump, 21 + cut));
  SampleHeader header;
  EXPECT_EQ(ReadSdsHeader(file, header), kOk);
  SampleBlock block;
  return ReadSdsPacket(header, file, block, n);
}

TEST(SdsFile, PacketCutAnywhereGivesTheCodeOfTheCheckThatMeetsTheEnd) {
  for (uint16_t n : {120, 60}) {
    for (size_t cut = 0; cut < 127; ++cut) {
      // With n = 60, cuts 65 to 126 fall in unwanted data or the checksum, and the reader gives
      // kMissingEox there, not kSdsMessageCut.
      ErrorCode expected = cut < 2        ? kNotSysexFile   // 0xF0 0x7E missing
                           : cut < 4      ? kNotSdsFile     // sub-ID missing
                           : cut < 5u + n ? kSdsMessageCut  // inside the wanted data
                                          : kMissingEox;    // before the end mark
      EXPECT_EQ(ReadCutPacket(cut, n), expected) << "n " << n << " cut " << cut;
    }
    // The whole 127-byte packet reads without error at both sizes.
    EXPECT_EQ(ReadCutPacket(127, n), kOk);
  }
}

TEST(SdsFile, PacketFramingErrors) {
  const Bytes good = WriteDump(SdsSample(16, 40)).bytes;
  const struct {
    size_t offset;
    uint8_t value;
    ErrorCode code;
  } cases[] = {
      {0, 0x00, kNotSysexFile},
      {1, 0x7D, kNotSysexFile},
      {3, 0x01, kNotSdsFile},
      {126, 0xF0, kMissingEox},
  };
  for (const auto& c : cases) {
    Bytes bytes = good;
    // Offsets within packet 0: 0 is 0xF0, 1 is 0x7E, 3 the sub-ID 0x02, 126 the end mark 0xF7.
    bytes[PacketOffset(0) + c.offset] = c.value;
    ScratchFile scratch;
    File file = scratch.Holding(bytes);
    SampleHeader header;
    ASSERT_EQ(ReadSdsHeader(file, header), kOk);
    SampleBlock block;
    EXPECT_EQ(ReadSdsPacket(header, file, block, 120), c.code) << c.offset;
  }
}

// A read error of the device (EIO) inside the data field is an error value to the caller.
// /proc/self/mem gives one: the packet's framing lies at the end of a mapped page, its
// data field in the unmapped page after it.
TEST(SdsFile, HardwareFailureInTheDataIsAnErrorValue) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mapped =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(mapped);
  // Only the second page is unmapped, so its address range stays invalid while the first page
  // remains readable.
  ASSERT_EQ(munmap(bytes + page, page), 0);
  const unsigned char framing[] = {0xF0, 0x7E, 0x00, 0x02, 0x00};
  // The five framing bytes end exactly at the page boundary: they read fine, and the first data
  // byte lies in the unmapped page.
  std::copy(std::begin(framing), std::end(framing), bytes + page - sizeof framing);

  test::FakeHost host;
  File memory = platform::OpenForReading("/proc/self/mem");
  // The seek offset into /proc/self/mem is the virtual address of the framing bytes.
  if (!memory.IsOpen() || !memory.Seek(static_cast<int64_t>(
                              reinterpret_cast<uintptr_t>(bytes + page - sizeof framing)))) {
    // The second page is already unmapped, so only the first is released here.
    munmap(bytes, page);
    GTEST_SKIP() << "/proc/self/mem is not readable here";
  }
  // A 16-bit width, so 120 bytes (40 samples) are wanted from the unmapped page.
  SampleHeader header = SdsSample(16, 40);
  SampleBlock block;
  const ErrorCode code = ReadSdsPacket(header, memory, block, 120);
  munmap(bytes, page);
  EXPECT_EQ(code, kHardwareFailure);
  // The fake host's console stays empty: the failure only reaches the caller as the returned code.
  EXPECT_EQ(host.console.Text(), "");
}

}  // namespace
}  // namespace kwm
