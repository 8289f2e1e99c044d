/*
 * Plays the far end of a MemoryLink. The constructor gives the link two callbacks: Hear, for bytes
 * the program writes, and Speak, for when the link wants bytes. Hear records the bytes and passes
 * them to any attached sampler. Speak feeds the link from the shared incoming_ queue, whose
 * entries carry the clock time they fall due.
 */
#include "tests/support/memory_device.hpp"

namespace kwm::test {

MemoryDevice::MemoryDevice(FakeClock& clock, platform::Keyboard& keyboard)
    : link(clock, keyboard), clock_(clock) {
  link.Attach({[this](std::span<const uint8_t> bytes, double now) { Hear(bytes, now); },
               [this](MemoryLink& to, double now) { Speak(to, now); }});
}

void MemoryDevice::Deliver(const std::vector<uint8_t>& bytes, double delay) {
  // Every byte of one call falls due at the same time; their order comes from the queue position.
  for (uint8_t byte : bytes) incoming_.push_back({clock_.now + delay, byte});
}

void MemoryDevice::Hear(std::span<const uint8_t> bytes, double now) {
  for (uint8_t byte : bytes) {
    sent.push_back(byte);
    sentTimes.push_back(now);
    if (simulated_) simulated_->Receive(byte, now);
    if (sending_) sending_->Receive(byte, now);
  }
  // Replies are queued behind what was delivered before, as on a line.
  if (simulated_) {
    incoming_.insert(incoming_.end(), simulated_->outgoing.begin(), simulated_->outgoing.end());
    simulated_->outgoing.clear();
  }
}

void MemoryDevice::Speak(MemoryLink& to, double now) {
  // From vanishAt on, the link is failed instead of fed.
  if (now >= vanishAt) {
    to.Fail();
    return;
  }
  if (sending_) {
    sending_->Tick(now);
    // The small tolerance lets a byte due exactly now pass despite rounding in the double times.
    while (!sending_->outgoing.empty() && sending_->outgoing.front().due <= now + 1e-9) {
      const uint8_t byte = sending_->outgoing.front().byte;
      // If the link takes nothing, the byte stays at the front and is offered again on the next
      // call. A sending sampler's bytes go before the incoming_ ones.
      if (to.Put({&byte, 1}) == 0) return;
      sending_->outgoing.pop_front();
    }
  }
  while (!incoming_.empty() && incoming_.front().due <= now + 1e-9) {
    const uint8_t byte = incoming_.front().byte;
    if (to.Put({&byte, 1}) == 0) return;
    incoming_.pop_front();
  }
}

}  // namespace kwm::test
