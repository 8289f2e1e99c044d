#include "app/destination_file.hpp"

#include "app/temporary_file.hpp"
#include "platform/files.hpp"
#include "core/errors.hpp"

namespace kwm {

Result<platform::File> OpenDestinationFile(const Text& name, std::shared_ptr<PendingFile>& pending,
                                           platform::DiskFault* fault) {
  const bool exists = platform::FileExists(name);
  platform::File file;
  if (exists && !platform::IsRegularFile(name)) {
    // A device or FIFO has no name to rename over: it is written as it is.
    file = platform::CreateFile(name, fault);
  } else {
    Text temporaryName;
    file = TryCreateTemporaryFile(name, temporaryName, fault);
    if (file.IsOpen()) pending = StartPendingFile(temporaryName.str(), name.str(), exists, fault);
  }
  if (!file.IsOpen()) return ErrorStop("Unable to create file " + name.str() + ".");
  return file;
}

std::string NameFinishedCopy(PendingFile* pending, const Text& name, bool overwrite) {
  if (pending == nullptr) return {};
  switch (FinishPendingFile(*pending, overwrite)) {
    case platform::Renamed::kDone:
      return {};
    case platform::Renamed::kDiskFull:
      return ErrorMessage(kCantWrite, name.view());
    case platform::Renamed::kFailed:
      break;
  }
  // Only a file that appeared during the run stops a rename that may not replace.
  if (!overwrite && platform::FileExists(name)) {
    return "Destination file exist. Use '!' to overwrite.";
  }
  return "Unable to create file " + name.str() + ".";
}

Outcome NameFinishedDestination(PendingFile* pending, const Text& name, bool overwrite) {
  const std::string failure = NameFinishedCopy(pending, name, overwrite);
  if (!failure.empty()) return ErrorStop(failure);
  return {};
}

}  // namespace kwm
