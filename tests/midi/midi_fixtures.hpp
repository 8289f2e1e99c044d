#pragma once
// Fixtures of the MIDI tests: the fake host with an in-memory MIDI port, a real
// monotonic clock for the tests through a pseudo-terminal, and break recording.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>

#include "midi/port_driver.hpp"
#include "midi/sds_transport.hpp"
#include "platform/port_io.hpp"
#include "platform/process.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/simulated_sampler.hpp"

namespace kwm::test {

// The fake console, keyboard and clock with a fake MIDI port, port and transport state
// fresh for every test.
class FakeMidiTest : public ::testing::Test {
 protected:
  FakeMidiTest() {
    InitMidiPort();
    InitSdsTransport();
    sdsTransport = SdsTransportState{};
  }
  FakeHost host;
  FakeMidiPort port{host.clock};
  platform::ScopedPorts scope{port};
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

}  // namespace kwm::test
