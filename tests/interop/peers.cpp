/*
 * Runs interop peer tools and reads a raw file they decoded as 32-bit samples.
 */
#include "tests/interop/peers.hpp"

#include "tests/support/format_fixture.hpp"
#include "tests/support/run_program.hpp"

namespace kwm::test {

::testing::AssertionResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                                   const std::string& dir) {
  RunOptions options;
  options.directory = dir;
  RunResult r = RunProgram(tool, args, options);
  if (r.exitCode == 0) return ::testing::AssertionSuccess();
  // A failure shows the tool, only its last argument, the exit code, then the error output
  // followed by the standard output.
  return ::testing::AssertionFailure() << tool << " " << (args.empty() ? "" : args.back())
                                       << " failed (" << r.exitCode << "): " << r.err << r.out;
}

std::vector<int32_t> Raw32(const std::string& raw) {
  Bytes bytes = ReadBytes(raw);
  // A tail shorter than four bytes is dropped: ten bytes give two values.
  std::vector<int32_t> values(bytes.size() / 4);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(LongAt(bytes, 4 * i));
  return values;
}

}  // namespace kwm::test
