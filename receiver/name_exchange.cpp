/*
 * Start clears the last answer and records the channel and number that Take's parser must match.
 */
#include "receiver/name_exchange.hpp"

namespace kwm {

std::span<const uint8_t> NameExchange::Start(uint8_t channel, uint16_t number) {
  channel_ = channel;
  number_ = number;
  answered_ = false;
  name_.clear();
  request_ = ComposeNameRequest(channel, number);
  return request_;
}

bool NameExchange::Take(std::span<const uint8_t> message) {
  // Once answered, later messages are not parsed, so the first matching name stays.
  if (answered_) return true;
  std::string name;
  if (!ParseNameTransmission(message, channel_, number_, name)) return false;
  name_ = std::move(name);
  answered_ = true;
  return true;
}

}  // namespace kwm
