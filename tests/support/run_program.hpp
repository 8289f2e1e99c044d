#pragma once
// Runs a built program (build/kwm, build/kwmsend) as a separate process and collects
// what it printed, for end-to-end tests.
#include <string>
#include <utility>
#include <vector>

namespace kwm::test {

struct RunResult {
  int exitCode = -1;    // -1 when ended by a signal
  int signal = 0;       // the signal that ended it, or 0
  std::string out;      // standard output
  std::string err;      // standard error
  bool timedOut = false;
};

struct RunOptions {
  std::string directory;                              // working directory
  std::vector<std::pair<std::string, std::string>> env;  // added to the environment
  std::string input;                                  // standard input (a pipe)
  double timeoutSeconds = 60;
};

// program: a name in the build directory ("kwm") or a path.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// Full path of a program on PATH, or empty (tests of other tools skip without them).
std::string FindTool(const std::string& name);

// Path of a program in the build directory.
std::string BuiltProgram(const std::string& name);

}  // namespace kwm::test
