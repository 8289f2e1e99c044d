#pragma once
// File-system operations. Names are looked up without regard to case, component by
// component (the exact spelling wins when it exists).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk_fault.hpp"
#include "platform/file.hpp"

namespace kwm::platform {

// The path as it exists on disk when some spelling of it exists; otherwise the
// directory part resolved and the last component as given.
std::string ResolvePath(std::string_view name);

bool FileExists(std::string_view name);                // a regular file (or device) that opens
File OpenForReading(std::string_view name);            // closed File on failure
// The files opened for writing and the renames take the disk fault of the host they work
// for (see DiskFault); none on a real disk.
File OpenForReadingAndWriting(std::string_view name, DiskFault* fault = nullptr);  // no truncation
File CreateFile(std::string_view name, DiskFault* fault = nullptr);  // truncates an existing file
// Fails when the name exists (O_EXCL).
File CreateNewFile(std::string_view name, DiskFault* fault = nullptr);
bool EraseFile(std::string_view name);
// True when both names exist and lead to the same file (another spelling, a link).
bool SameFile(std::string_view a, std::string_view b);
enum class Renamed : uint8_t {
  kDone,
  kDiskFull,  // the file system had no room for the new entry
  kFailed,    // any other reason (for RenameWithoutReplacing, the name may be taken)
};
// Atomically replaces `to` with `from`.
Renamed RenameFile(std::string_view from, std::string_view to, const DiskFault* fault = nullptr);
// Gives `from` the name `to` only when no entry of that name exists (checked and done in
// one step, so a file that appeared in the meantime is never replaced).
Renamed RenameWithoutReplacing(std::string_view from, std::string_view to,
                               const DiskFault* fault = nullptr);
// True when the name leads to a regular file (not a device, FIFO or directory).
bool IsRegularFile(std::string_view name);
// True when the name leads to a directory.
bool IsDirectory(std::string_view name);
// Creates a directory (the parent must exist); true when it exists afterwards.
bool MakeDirectory(std::string_view name);
// Gives `name` the permission bits of `model`; false when either cannot be reached.
bool CopyPermissions(std::string_view model, std::string_view name);
// Names of the entries of the directory of `stem` whose name, compared without regard
// to case, is the last component of stem followed by "." and anything; directories and
// hidden entries left out; in directory order. Gives the names as found on disk.
std::vector<std::string> FindFilesWithAnyExtension(std::string_view stem);
// The directory part of a name, with its trailing "/", or empty.
std::string DirectoryPart(std::string_view name);

}  // namespace kwm::platform
