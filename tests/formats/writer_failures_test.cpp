// Every writer reports a destination that takes no more bytes (a full disk) with 21.
#include <gtest/gtest.h>

#include <vector>

#include "platform/files.hpp"
#include "formats/formats.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {
namespace {

// /dev/full refuses every byte; once the first buffered run has failed, every later
// write of the file comes up short at once.
File FullDisk() {
  // Opens /dev/full for both reading and writing; if the open fails, the unopened file is returned
  // and the test skips.
  File file = platform::OpenForReadingAndWriting("/dev/full");
  if (file.IsOpen()) {
    std::vector<unsigned char> filler(1 << 17, 0);
    // The write's result is ignored: its 131072 zero bytes only use up the first buffered run, so
    // the writer under test meets a file whose writes already fail.
    file.Write(filler.data(), filler.size());
  }
  return file;
}

TEST(WriterFailures, EveryWriterReportsAFullDisk) {
  // The probe file is thrown away at once; it only checks that /dev/full exists.
  if (!FullDisk().IsOpen()) GTEST_SKIP() << "no /dev/full";
  SampleHeader header;
  header.bits = 16;
  header.length = 100;
  SmpExtras extras;
  SampleBlock block;
  // The block's count of 100 matches the header's length of 100 samples at 16 bits.
  block.count = 100;
  SdsPacketWriter writer;
  // The packet writer is set up once and shared by all entries, so the packets and flush entries
  // get the same writer without a reset between them.
  InitSdsPacketWriter(writer, header);
  const struct {
    const char* what;
    // Captureless lambdas convert to this one function pointer type, each ignoring the arguments
    // its writer does not take.
    ErrorCode (*write)(File&, const SampleHeader&, const SmpExtras&, SampleBlock&,
                       SdsPacketWriter&);
  } writers[] = {
      {"SDS header", [](File& f, const SampleHeader& h, const SmpExtras&, SampleBlock&,
                        SdsPacketWriter&) { return WriteSdsHeader(f, h); }},
      {"SDS packet", [](File& f, const SampleHeader& h, const SmpExtras&, SampleBlock& b,
                        SdsPacketWriter&) { return WriteSdsPacket(h, f, b, 0); }},
      {"SDS packets", [](File& f, const SampleHeader&, const SmpExtras&, SampleBlock& b,
                         SdsPacketWriter& w) { return WriteSdsPackets(w, f, b); }},
      {"SDS flush", [](File& f, const SampleHeader&, const SmpExtras&, SampleBlock&,
                       SdsPacketWriter& w) { return FlushSdsPacketWriter(w, f); }},
      {"WAV header", [](File& f, const SampleHeader& h, const SmpExtras&, SampleBlock&,
                        SdsPacketWriter&) { return WriteWavHeader(f, h); }},
      {"KWM header", [](File& f, const SampleHeader& h, const SmpExtras&, SampleBlock&,
                        SdsPacketWriter&) { return WriteKwmHeader(f, h); }},
      {"SMP header", [](File& f, const SampleHeader& h, const SmpExtras&, SampleBlock&,
                        SdsPacketWriter&) { return WriteSmpHeader(f, h); }},
      {"SMP trailer", [](File& f, const SampleHeader& h, const SmpExtras& x, SampleBlock&,
                         SdsPacketWriter&) { return WriteSmpTrailer(f, h, x); }},
      {"SMP first loop", [](File& f, const SampleHeader& h, const SmpExtras&, SampleBlock&,
                            SdsPacketWriter&) { return WriteSmpFirstLoop(f, h); }},
  };
  for (const auto& w : writers) {
    // Each writer gets its own fresh full-disk file, so no entry sees another's failed state.
    File file = FullDisk();
    EXPECT_EQ(w.write(file, header, extras, block, writer), kCantWrite) << w.what;
  }
}

}  // namespace
}  // namespace kwm
