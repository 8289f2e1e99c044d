#pragma once
// Runners for the converter, beside the sample files of the test support.
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/support/sample_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {

// The three banner lines, each ended.
std::string Banner();
// Runs build/kwm in the directory; checks the output holds no escape sequence.
RunResult Kwm(const TempDir& dir, const std::vector<std::string>& arguments);

// Entries of a directory in the order the directory gives them.
std::vector<std::string> DirectoryOrder(const std::string& path);

}  // namespace kwm::test
