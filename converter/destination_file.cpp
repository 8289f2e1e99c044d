#include "converter/destination_file.hpp"

#include "cli/fatal_error.hpp"
#include "converter/temporary_file.hpp"
#include "platform/files.hpp"

namespace kwm {

platform::File OpenDestinationFile(const Text& name, std::shared_ptr<PendingFile>& pending) {
  const bool exists = platform::FileExists(name);
  platform::File file;
  if (exists && !platform::IsRegularFile(name)) {
    // A device or FIFO has no name to rename over: it is written as it is.
    file = platform::CreateFile(name);
  } else {
    Text temporaryName;
    file = TryCreateTemporaryFile(name, temporaryName);
    if (file.IsOpen()) pending = WatchPendingFile(temporaryName.str(), name.str(), exists);
  }
  if (!file.IsOpen()) FatalError("Unable to create file " + name.str() + ".");
  return file;
}

void NameFinishedDestination(PendingFile* pending, const Text& name, bool overwrite) {
  if (pending == nullptr || FinishPendingFile(*pending, overwrite)) return;
  // Only a file that appeared during the run stops a rename that may not replace.
  if (!overwrite && platform::FileExists(name)) {
    FatalError("Destination file exist. Use '!' to overwrite.");
  }
  FatalError("Unable to create file " + name.str() + ".");
}

}  // namespace kwm
