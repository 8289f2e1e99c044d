#include "app/pending_file.hpp"

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

void Dispose(PendingFile& pending) {
  if (pending.finished) return;
  pending.finished = true;
  const bool salvage = pending.readingSource && pending.samplesWritten > 0 && !pending.finalExisted;
  if (salvage && platform::RenameWithoutReplacing(pending.temporaryName, pending.finalName) ==
                     platform::Renamed::kDone) {
    return;
  }
  platform::EraseFile(pending.temporaryName);
}

}  // namespace

std::shared_ptr<PendingFile> WatchPendingFile(std::string temporaryName, std::string finalName,
                                              bool finalExisted) {
  auto pending = std::make_shared<PendingFile>();
  pending->temporaryName = std::move(temporaryName);
  pending->finalName = std::move(finalName);
  pending->finalExisted = finalExisted;
  platform::AddExitStep([pending] { Dispose(*pending); });
  return pending;
}

platform::Renamed FinishPendingFile(PendingFile& pending, bool replace) {
  // A replaced file keeps its permissions; a new one gets the usual ones.
  if (pending.finalExisted) platform::CopyPermissions(pending.finalName, pending.temporaryName);
  const platform::Renamed renamed =
      replace ? platform::RenameFile(pending.temporaryName, pending.finalName)
              : platform::RenameWithoutReplacing(pending.temporaryName, pending.finalName);
  if (renamed == platform::Renamed::kDone) pending.finished = true;
  return renamed;
}

}  // namespace kwm
