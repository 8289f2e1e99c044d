#pragma once
// Runs the built kwm in a test directory and checks the promises every run keeps, fault
// or not: it ends by itself with exit code 0 (no signal, no hang), writes nothing to
// standard error and no escape byte to standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sample_header.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {

using Bytes = std::vector<unsigned char>;

RunResult RunKwm(const TempDir& dir, const std::vector<std::string>& arguments);

// The lines of a program's output.
std::vector<std::string> Lines(const std::string& out);

// True when the output ends with exactly one error line, "Error: " + message, and
// reports no success.
::testing::AssertionResult EndsWithOneError(const RunResult& run, const std::string& message);

// The bytes of a small sample file of the format named by the path's extension, written
// by the library's own writers (16-bit samples, or 8-bit where bits says so).
Bytes SampleFileBytes(const TempDir& dir, const std::string& name, int32_t length,
                      uint8_t bits = 16, const std::string& sampleName = "Piano",
                      const std::string& note = "Soft");

}  // namespace kwm::test
