#pragma once
// Fixtures of the MIDI tests: the fake host with a MIDI link in memory or the MPU-401 link
// over an in-memory port, a real monotonic clock for the tests through a pseudo-terminal,
// and break recording.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "midi/memory/memory_link.hpp"
#include "midi/mpu401/mpu401_link.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "midi/mpu401/port_io.hpp"
#include "midi/sds_transport.hpp"
#include "platform/process.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/memory_device.hpp"
#include "tests/support/sample_files.hpp"
#include "tests/support/simulated_sampler.hpp"

namespace kwm::test {

// The fake console, keyboard and clock with a fake MPU-401 port, its link and a transport
// of its own over them for every test.
class FakeMidiTest : public ::testing::Test {
 protected:
  FakeHost host;
  FakeMidiPort port{host.clock};
  Mpu401Link link{port, host.clock, host.keyboard};
  MidiTransport transport{link, host.clock, host.keyboard};
  MidiPort& midi = link.Port();
};

// The same with a device in memory on the far side of a memory link: no registers.
class MemoryMidiTest : public ::testing::Test {
 protected:
  FakeHost host;
  MemoryDevice device{host.clock, host.keyboard};
  MidiTransport transport{device.link, host.clock, host.keyboard};
};

// Monotonic time and real sleeps.
class SteadyClock final : public platform::Clock {
 public:
  void WaitMilliseconds(int ms) override {
    struct timespec t {
      ms / 1000, static_cast<long>(ms % 1000) * 1000000L
    };
    while (::nanosleep(&t, &t) != 0) {
    }
  }
  double Seconds() override {
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
  platform::Date Today() override { return {1994, 3, 5}; }
};

// CPU time used by the calling thread, in seconds.
inline double ThreadCpuSeconds() {
  struct timespec t {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Breaks are recorded, as in the sender, while the object lives; afterwards the
// default actions are back and no break is pending.
class RecordedBreaks {
 public:
  RecordedBreaks() {
    platform::ClearBreak();
    platform::InstallBreakHandling(platform::BreakMode::kRecord);
  }
  ~RecordedBreaks() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    platform::ClearBreak();
  }
};

struct DumpOutcome {
  ErrorCode open = kOk, header = kOk, data = kOk, flush = kOk, close = kOk;
  bool handshake = false;
  uint32_t packets = 0;
};

// Opens the transport (its interface at `port`), sends a whole dump in blocks as the
// sender does, and closes.
inline DumpOutcome RunDump(MidiTransport& transport, const SampleHeader& header,
                           const std::vector<uint16_t>& words, size_t blockSize = 100,
                           uint16_t port = kDefaultMidiPort) {
  DumpOutcome o;
  o.open = transport.OpenSdsTransport(header.channel, header.number, port);
  o.header = transport.SendSdsDumpHeader(header);
  o.handshake = transport.sds.sender.Handshake();
  if (o.header == kOk) {
    auto writer = std::make_unique<SdsPacketWriter>();
    auto block = std::make_unique<SampleBlock>();
    InitSdsPacketWriter(*writer, header);
    for (size_t at = 0; at < words.size() && o.data == kOk; at += blockSize) {
      size_t n = std::min(blockSize, words.size() - at);
      std::copy(words.begin() + at, words.begin() + at + n, block->words);
      block->count = static_cast<uint16_t>(n);
      o.data = transport.SendSdsPackets(*writer, *block);
    }
    if (o.data == kOk) o.flush = transport.FlushSdsPackets(*writer);
    o.packets = writer->packetsWritten;
  }
  o.close = transport.CloseSdsTransport();
  return o;
}

}  // namespace kwm::test
