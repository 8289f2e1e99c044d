#pragma once
// The temporary file of an edit that rewrites the whole file.
#include <string_view>

#include "app/stop.hpp"
#include "platform/disk_fault.hpp"
#include "platform/file.hpp"
#include "core/text.hpp"

namespace kwm {

// Creates the first free name "KWM$TEMP.000" to "KWM$TEMP.999" in the directory of the
// edited file, exclusively, so that it can later replace that file with one rename. A
// name that another process takes in between is passed over. Stops the run with
// "Error creating tempotary file." when every name is taken, and with
// "Unable to edit file (name)." when the free name cannot be created.
// Its writes go to the host's disk (fault: see platform::DiskFault).
Result<platform::File> CreateTemporaryFile(std::string_view editedName, Text& temporaryName,
                                           platform::DiskFault* fault);

// As CreateTemporaryFile, without a stop: a closed File when no name could be created.
platform::File TryCreateTemporaryFile(std::string_view besideName, Text& temporaryName,
                                     platform::DiskFault* fault);

}  // namespace kwm
