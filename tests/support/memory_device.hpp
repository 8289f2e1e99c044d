#pragma once
// The device on the far side of a memory link in the tests, on the fake clock: it plays
// the part FakeMidiPort plays for the MPU-401, without registers. Bytes delivered for a
// later time and the replies of an attached sampler are put in as they fall due; what the
// program sends is recorded and goes to the sampler.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "midi/memory/memory_link.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/sending_sampler.hpp"
#include "tests/support/simulated_sampler.hpp"

namespace kwm::test {

class MemoryDevice {
 public:
  MemoryDevice(FakeClock& clock, platform::Keyboard& keyboard);
  MemoryDevice(const MemoryDevice&) = delete;
  MemoryDevice& operator=(const MemoryDevice&) = delete;

  // Bytes for the program, arriving `delay` seconds from now.
  void Deliver(const std::vector<uint8_t>& bytes, double delay = 0);
  // Every byte sent goes to the sampler; its replies come back as they fall due.
  void Attach(SimulatedSampler& sampler) { simulated_ = &sampler; }
  // The same for a sampler that sends a dump; it is ticked with the clock as it waits.
  void Attach(SendingSampler& sampler) { sending_ = &sampler; }
  // Delivered bytes that have not been taken yet, due or not.
  size_t Waiting() const { return incoming_.size() + link.Waiting(); }

  MemoryLink link;
  double vanishAt = 1e300;  // the device goes away at this time on the clock
  std::vector<uint8_t> sent;  // every byte the program sent
  std::vector<double> sentTimes;

 private:
  void Hear(std::span<const uint8_t> bytes, double now);
  void Speak(MemoryLink& to, double now);

  FakeClock& clock_;
  SimulatedSampler* simulated_ = nullptr;
  SendingSampler* sending_ = nullptr;
  std::deque<SimulatedSampler::Scheduled> incoming_;  // in the order delivered
};

}  // namespace kwm::test
