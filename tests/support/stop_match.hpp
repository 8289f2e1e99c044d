#pragma once
// Comparing the stop a step gave back with the one it should give: kind, texts, status.
#include <gtest/gtest.h>

#include <string>

#include "app/stop.hpp"

namespace kwm::test {

inline std::string DescribeStop(const Stop& stop) {
  static constexpr const char* kKinds[] = {"error", "hardware", "runtime",
                                           "help",  "notice",   "quiet"};
  std::string text = kKinds[static_cast<int>(stop.kind)];
  text += " [" + stop.text + "]";
  if (!stop.file.empty()) text += " (" + stop.file + ")";
  return text + " status " + std::to_string(stop.status);
}

inline ::testing::AssertionResult SameStop(const Stop& actual, const Stop& expected) {
  if (actual.kind == expected.kind && actual.text == expected.text &&
      actual.file == expected.file && actual.status == expected.status) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "stopped with " << DescribeStop(actual) << ", expected " << DescribeStop(expected);
}

// A result that should not have been made: the stop it carries instead.
template <class R>
::testing::AssertionResult StoppedWith(const R& result, const Stop& expected) {
  if (result.ok()) {
    return ::testing::AssertionFailure() << "went on, expected " << DescribeStop(expected);
  }
  return SameStop(result.stop(), expected);
}

}  // namespace kwm::test
