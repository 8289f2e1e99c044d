/*
 * Carries out the temporary copy's life. The object is made through StartPendingFile; then
 * FinishPendingFile renames it into place, or Dispose, reached at the latest from the destructor,
 * erases or salvages it.
 */
#include "app/pending_file.hpp"

#include "platform/files.hpp"

namespace kwm {

PendingFile::PendingFile(std::string temporary, std::string real, bool existed,
                         platform::DiskFault* fault)
    : temporaryName(std::move(temporary)),
      finalName(std::move(real)),
      finalExisted(existed),
      diskFault(fault) {}

PendingFile::~PendingFile() {
  Dispose();
}

void PendingFile::Dispose() {
  if (finished) return;
  finished = true;
  // Salvage happens only for a partly read source with samples written, and only to a name that
  // did not exist; the rename never replaces, and if it fails the copy is erased.
  const bool salvage = readingSource && samplesWritten > 0 && !finalExisted;
  if (salvage &&
      platform::RenameWithoutReplacing(temporaryName, finalName, diskFault) ==
          platform::Renamed::kDone) {
    return;
  }
  platform::EraseFile(temporaryName);
}

std::shared_ptr<PendingFile> StartPendingFile(std::string temporaryName, std::string finalName,
                                              bool finalExisted, platform::DiskFault* fault) {
  return std::make_shared<PendingFile>(std::move(temporaryName), std::move(finalName),
                                       finalExisted, fault);
}

platform::Renamed FinishPendingFile(PendingFile& pending, bool replace) {
  // A replaced file keeps its permissions; a new one gets the usual ones.
  if (pending.finalExisted) platform::CopyPermissions(pending.finalName, pending.temporaryName);
  const platform::Renamed renamed =
      replace ? platform::RenameFile(pending.temporaryName, pending.finalName, pending.diskFault)
              : platform::RenameWithoutReplacing(pending.temporaryName, pending.finalName,
                                                 pending.diskFault);
  // Finished only on success, so after a failed rename the copy is still left to Dispose.
  if (renamed == platform::Renamed::kDone) pending.finished = true;
  return renamed;
}

}  // namespace kwm
