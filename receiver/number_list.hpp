#pragma once
// The sample numbers of kwmrecv's /NUMBER: one number, a range "0-99" or a list of both
// "0,5,7-9", each from 0 to the largest a dump header can carry.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kwm {

struct NumberList {
  std::vector<uint16_t> numbers;  // in the order given, each once
  std::string problem;            // the message of a list that cannot be read; empty if read
};

// `option` is the option as typed, for the messages ("/number").
NumberList ParseNumberList(std::string_view text, uint16_t largest, std::string_view option);

}  // namespace kwm
