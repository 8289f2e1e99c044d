/*
 * Turns a file's failed system call into a run-time stop.
 */
#include "app/file_failure.hpp"

namespace kwm {

Outcome FileOutcome(const platform::File& file) {
  if (file.Failed()) return RuntimeStop(file.Failure(), file.Name());
  return {};
}

}  // namespace kwm
