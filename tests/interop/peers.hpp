#pragma once
// Running the peer tools of the interop tests and reading what they decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kwm::test {

// Runs a tool in dir (empty: the current directory); a failure carries its messages.
::testing::AssertionResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                                   const std::string& dir = "");

// The samples of a raw file a tool decoded to signed 32-bit little-endian values.
std::vector<int32_t> Raw32(const std::string& raw);

}  // namespace kwm::test
