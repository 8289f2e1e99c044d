/*
 * Runs the built kwm in a test's directory under a 30-second limit, checks each run's general
 * promises as non-fatal expectations and returns the result for the caller's own checks.
 * EndsWithOneError reads the output through Lines. SampleFileBytes builds fixture bytes with the
 * library's own writer, reads them back and deletes the file.
 */
#include "tests/robustness/run_kwm.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/library_files.hpp"

namespace kwm::test {

RunResult RunKwm(const TempDir& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.directory = dir.path();
  options.timeoutSeconds = 30;
  RunResult run = RunProgram("kwm", arguments, options);
  std::string shown;
  for (const auto& a : arguments) shown += " " + a;
  EXPECT_FALSE(run.timedOut) << "kwm" << shown << " did not end";
  EXPECT_EQ(run.signal, 0) << "kwm" << shown << " ended by a signal";
  // The expected code follows from the output: 2 when any "Error: " appears, 0 otherwise.
  EXPECT_EQ(run.exitCode, run.out.find("Error: ") != std::string::npos ? 2 : 0) << "kwm" << shown;
  EXPECT_EQ(run.err, "") << "kwm" << shown;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "kwm" << shown << " wrote an escape byte";
  return run;
}

std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

::testing::AssertionResult EndsWithOneError(const RunResult& run, const std::string& message) {
  const std::vector<std::string> lines = Lines(run.out);
  int errors = 0;
  for (const auto& line : lines) {
    // Both spellings count, so a second error line in either case fails the check.
    if (line.rfind("Error", 0) == 0 || line.rfind("ERROR", 0) == 0) ++errors;
    if (line.rfind("Written", 0) == 0) {
      return ::testing::AssertionFailure() << "a summary after a fault:\n" << run.out;
    }
  }
  if (errors != 1 || lines.empty() || lines.back() != "Error: " + message) {
    return ::testing::AssertionFailure()
           << "expected one last line \"Error: " << message << "\", got:\n"
           << run.out;
  }
  return ::testing::AssertionSuccess();
}

Bytes SampleFileBytes(const TempDir& dir, const std::string& name, int32_t length, uint8_t bits,
                      const std::string& sampleName, const std::string& note) {
  SampleHeader header;
  InitSampleHeader(header);
  header.name.Assign(sampleName);
  header.note.Assign(note);
  header.bits = bits;
  header.rate = 22050;
  header.length = length;
  header.loopEnd = length > 0 ? length - 1 : 0;
  std::vector<uint16_t> words;
  for (int32_t i = 0; i < length; ++i) {
    // Each word is i times the constant, shifted down 16 bits; for 8 bits or fewer the mask keeps
    // only the top byte, so the low byte is always zero.
    words.push_back(static_cast<uint16_t>((i * 2654435761u >> 16) & (bits <= 8 ? 0xFF00 : 0xFFFF)));
  }
  // The fixture path keeps the name's extension, which picks the format, and the "fixture-" prefix
  // keeps it apart from the test's own files until it is removed.
  const std::string path = dir / ("fixture-" + name);
  EXPECT_EQ(WriteSampleFile(path, header, words), kOk) << name;
  Bytes bytes = ReadBytes(path);
  std::remove(path.c_str());
  return bytes;
}

}  // namespace kwm::test
