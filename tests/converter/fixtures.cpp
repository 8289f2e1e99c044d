/*
 * Builds the expected banner, runs the kwm program in a test directory, and lists a directory's
 * entries.
 */
#include "tests/converter/fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kwm::test {

// Both rules are 77 box characters, and the title line's 24 characters plus 53 spaces also fill
// 77, so all three lines line up between the corners.
std::string Banner() {
  std::string rule;
  for (int i = 0; i < 77; ++i) rule += "─";
  return "┌" + rule + "┐\n" + "│ KWM v1.03     Tessaloom" + std::string(53, ' ') + "│\n" + "└" +
         rule + "┘\n";
}

RunResult Kwm(const TempDir& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.directory = dir.path();
  RunResult result = RunProgram("kwm", arguments, options);
  // Any ESC byte means colour or cursor codes leaked into output that is not a terminal.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "escape sequence in plain output";
  return result;
}

std::vector<std::string> DirectoryOrder(const std::string& path) {
  // Left unsorted, unlike ListDir.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace kwm::test
