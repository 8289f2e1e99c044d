#include "app/file_failure.hpp"

#include "platform/process.hpp"

namespace kwm {

void EndOnFileFailure(const platform::File& file) {
  if (file.Failed()) platform::RuntimeError(file.Failure(), file.Name());
}

}  // namespace kwm
