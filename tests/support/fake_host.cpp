/*
 * Joins the fake console's lines with "\n", ending with the unfinished cursor line.
 */
#include "tests/support/fake_host.hpp"

namespace kwm::test {

std::string FakeConsole::Text() const {
  std::string all;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) all += "\n";
    all += lines[i];
  }
  return all;
}

}  // namespace kwm::test
