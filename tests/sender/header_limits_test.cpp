// The size shown in the summary, and the headers that cannot travel as a dump header.
#include <gtest/gtest.h>

#include <string>

#include "app/stop_report.hpp"
#include "sender/dump_limits.hpp"
#include "sender/sample_bytes.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm::test {
namespace {

// Only width and length vary between cases. The rate is fixed at 44100 Hz, and the other fields
// keep their defaults, which the "fits" cases show pass every check.
SampleHeader Header(uint8_t bits, int32_t length) {
  SampleHeader h;
  h.bits = bits;
  h.length = length;
  h.rate = 44100;
  return h;
}

// What the driver reports for a refused header; empty when it passed.
std::string Refusal(FakeHost& host, const Outcome& outcome) {
  // The host is shared by every case, so the console is replaced first; otherwise text from an
  // earlier refusal would run into this one.
  host.console = FakeConsole();
  if (!outcome.ok()) ReportStop(outcome.stop(), host.console, nullptr, "kwmsend");
  return host.console.Text();
}
template <class T>
std::string Refusal(FakeHost& host, const Result<T>& result) {
  // A Result is narrowed to an Outcome, default when ok and carrying the stop otherwise, so both
  // overloads report through the same path.
  return Refusal(host, result.ok() ? Outcome() : Outcome(result.stop()));
}

TEST(SampleBytes, DumpHeaderAndEveryPacketTheWordsFill) {
  struct Case {
    uint8_t bits;
    int32_t length;
    int64_t bytes;
  };
  // Each packet is 127 bytes carrying 120 data bytes, after a 21-byte header. For 16 bits and 1010
  // samples, three bytes a word give 3030 bytes, which fill 26 packets: 21 + 26 * 127 = 3323. The
  // last row gives 2097151 * 3 / 120 = 52428.8, so 52429 packets.
  const Case cases[] = {
      {16, 1010, 3323},  // 3030 data bytes: 26 packets
      {16, 0, 21},       // the dump header alone
      {16, 40, 148},     // exactly one packet
      {1, 120, 148},     // 1 to 7 bits: one byte a word
      {7, 121, 275},     //
      {8, 60, 148},      // 8 to 14 bits: two
      {14, 61, 275},     //
      {15, 40, 148},     // 15 to 21 bits: three
      {21, 41, 275},     //
      {22, 30, 148},     // 22 to 28 bits: four
      {28, 31, 275},     //
      {0, 100, -1},      // no width
      {33, 100, -1},     //
      {16, 2097151, 21 + 127 * int64_t{52429}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.length));
    // MIDI and SDS sources give the same size; a WAV tag gives -1 even for a valid width.
    EXPECT_EQ(*SampleBytes(Header(c.bits, c.length), kTagMidi), c.bytes);
    EXPECT_EQ(*SampleBytes(Header(c.bits, c.length), kTagSds), c.bytes);
  }
  EXPECT_EQ(*SampleBytes(Header(16, 100), kTagWav), -1);
  // The extended header is 34 bytes; the packets are the same.
  EXPECT_EQ(*SampleBytes(Header(16, 1010), kTagMidi, DumpHeaderKind::kExtended), 3336);
  // At 7 bits, 2097152 one-byte words fill 17476 full packets plus one of 32 bytes, so 17477, one
  // sample past the standard header's 21-bit length.
  EXPECT_EQ(*SampleBytes(Header(7, 2097152), kTagMidi, DumpHeaderKind::kExtended),
            34 + 127 * int64_t{17477});
}

TEST(SampleBytes, WidthsWithoutPacketLayoutAreRefused) {
  FakeHost host;
  // Widths 0 and 33 give -1 in the size table, but 29 and 32 are refused with their width in the
  // message.
  for (uint8_t bits : {29, 32}) {
    EXPECT_EQ(Refusal(host, SampleBytes(Header(bits, 10), kTagMidi)),
              "Error: Illegal sample format (" + std::to_string(bits) + ").\n");
  }
}

TEST(DumpLimits, RefusesWhatSevenBitGroupsCannotCarry) {
  FakeHost host;
  const Text name = "DRUM.KWM";
  const std::string format = "Error: Illegal format (DRUM.KWM).\n";
  struct Case {
    const char* what;
    void (*edit)(SampleHeader&);
    std::string output;
  };
  // 2097151 is the largest value three 7-bit groups hold. The rate limit follows the period in
  // nanoseconds: 1e9 / 477 is about 2096436, inside that limit, while 1e9 / 476 is about 2100840,
  // beyond it. Loop type 127 fits seven bits; 128 does not. A rate of 0 passes.
  const Case cases[] = {
      {"fits", [](SampleHeader&) {}, ""},
      {"longest", [](SampleHeader& h) { h.length = h.loopStart = h.loopEnd = 2097151; }, ""},
      {"slowest rate", [](SampleHeader& h) { h.rate = 477; }, ""},
      {"no rate", [](SampleHeader& h) { h.rate = 0; }, ""},
      {"loop off", [](SampleHeader& h) { h.loopType = 127; }, ""},
      {"no width", [](SampleHeader& h) { h.bits = 0; }, "Error: Illegal sample format (0).\n"},
      {"too wide", [](SampleHeader& h) { h.bits = 29; }, "Error: Illegal sample format (29).\n"},
      {"too long", [](SampleHeader& h) { h.length = 2097152; }, format},
      {"negative", [](SampleHeader& h) { h.length = -1; }, format},
      {"loop start", [](SampleHeader& h) { h.loopStart = 2097152; }, format},
      {"loop end", [](SampleHeader& h) { h.loopEnd = -1; }, format},
      {"loop type", [](SampleHeader& h) { h.loopType = 128; }, format},
      {"rate too low", [](SampleHeader& h) { h.rate = 476; }, format},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleHeader h = Header(16, 100);
    c.edit(h);
    EXPECT_EQ(Refusal(host, CheckDumpLimits(h, 16383, name)), c.output);
  }
}

// /EXTENDED: lengths and loop points beyond 21 bits travel; the rate is stated in hertz.
TEST(DumpLimits, TheExtendedHeaderStatesLongerSamples) {
  FakeHost host;
  const Text name = "LONG.KWM";
  const std::string format = "Error: Illegal format (LONG.KWM).\n";
  struct Case {
    const char* what;
    void (*edit)(SampleHeader&);
    std::string standard;  // the output without /EXTENDED
    std::string extended;
  };
  // With /EXTENDED, lengths and loop points up to INT32_MAX pass and a rate of 476 is no longer
  // refused. The rate limit becomes 28 bits, 268435455, so 268435456 fails only with /EXTENDED.
  // Negative values and unusable widths fail under both headers.
  const Case cases[] = {
      {"fits", [](SampleHeader&) {}, "", ""},
      {"one sample too long for a standard header",
       [](SampleHeader& h) { h.length = 2097152; }, format, ""},
      {"longest", [](SampleHeader& h) { h.length = h.loopStart = h.loopEnd = INT32_MAX; },
       format, ""},
      {"rate too low for a period", [](SampleHeader& h) { h.rate = 476; }, format, ""},
      {"highest rate", [](SampleHeader& h) { h.rate = 268435455; }, "", ""},
      {"rate beyond 28 bits", [](SampleHeader& h) { h.rate = 268435456; }, "", format},
      {"negative length", [](SampleHeader& h) { h.length = -1; }, format, format},
      {"negative loop point", [](SampleHeader& h) { h.loopStart = -1; }, format, format},
      {"no width", [](SampleHeader& h) { h.bits = 0; }, "Error: Illegal sample format (0).\n",
       "Error: Illegal sample format (0).\n"},
      {"too wide", [](SampleHeader& h) { h.bits = 29; }, "Error: Illegal sample format (29).\n",
       "Error: Illegal sample format (29).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleHeader h = Header(16, 100);
    c.edit(h);
    // Each edited header goes through both checks, so one case records the standard and the
    // extended outcome side by side.
    EXPECT_EQ(Refusal(host, CheckDumpLimits(h, 16383, name)), c.standard);
    EXPECT_EQ(Refusal(host, CheckDumpLimits(h, 16383, name, DumpHeaderKind::kExtended)),
              c.extended);
  }
}

}  // namespace
}  // namespace kwm::test
