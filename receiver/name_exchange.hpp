#pragma once
// kwmrecv's question for a sample's name as a state machine: the name request of the
// Sample Dump extensions, then up to a second for the sampler's name transmission, other
// messages passed over. Nothing here waits: the program's link loop and the page carry
// its bytes and the time.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "sds/sample_name.hpp"

namespace kwm {

inline constexpr double kNameWaitSeconds = 1.0;

class NameExchange {
 public:
  // The request to send for sample `number` on `channel` (0 to 15).
  std::span<const uint8_t> Start(uint8_t channel, uint16_t number);
  // The request went out at `now`: the sampler's time to answer starts.
  void Sent(double now) { deadline_ = now + kNameWaitSeconds; }
  // One whole message: true once it is the name asked for (Name() holds it).
  bool Take(std::span<const uint8_t> message);
  // When the sampler's time to answer is over.
  double Deadline() const { return deadline_; }
  bool Answered() const { return answered_; }
  // Empty until answered (and when the sampler gave an empty name).
  const std::string& Name() const { return name_; }

 private:
  std::array<uint8_t, kNameRequestSize> request_{};
  uint8_t channel_ = 0;
  uint16_t number_ = 0;
  double deadline_ = 0;
  bool answered_ = false;
  std::string name_;
};

}  // namespace kwm
