#pragma once
// The file a copy into a named destination writes, for kwm's conversions and kwmrecv's
// dumps alike: never the destination itself while the copy is unfinished.
#include <memory>
#include <string>

#include "app/pending_file.hpp"
#include "app/stop.hpp"
#include "platform/file.hpp"
#include "core/text.hpp"

namespace kwm {

// An exclusive temporary file beside a regular or new destination, held by pending so
// that an unfinished copy goes with it; a device or FIFO destination is opened as it is
// (pending stays empty). Its writes and renames go to the host's disk (fault: see
// platform::DiskFault). Stops the run with "Unable to create file NAME.".
Result<platform::File> OpenDestinationFile(const Text& name, std::shared_ptr<PendingFile>& pending,
                                           platform::DiskFault* fault);

// Gives the finished and closed copy the destination's name (replacing an existing file
// only with overwrite); gives the fitting message when that fails, empty when the copy
// has its name. Nothing to do without a pending copy.
std::string NameFinishedCopy(PendingFile* pending, const Text& name, bool overwrite);
// As NameFinishedCopy, with the error stop of a failure.
Outcome NameFinishedDestination(PendingFile* pending, const Text& name, bool overwrite);

}  // namespace kwm
