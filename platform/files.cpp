/*
 * Maps names to paths on disk without regard to case and runs file-system operations on them.
 * ResolvePath walks a name one component at a time and asks MatchInDirectory about each, and every
 * public operation resolves its names through it before the system call. The open functions build
 * File objects that carry the disk fault passed in; the renames turn a test fault or errno into a
 * Renamed value.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kwm::platform {
namespace {

// Compares byte by byte and folds only ASCII a to z to upper case; any other byte, including each
// byte of a UTF-8 letter, must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  // lstat: a symbolic link counts even when its target is missing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of directory `dir` whose name matches `component` without regard to case;
// the exact spelling wins; empty when there is none.
std::string MatchInDirectory(const std::string& dir, std::string_view component) {
  // dir is the resolved prefix, empty or ending in '/', so plain concatenation gives the path.
  std::string exact = dir + std::string(component);
  if (EntryExists(exact)) return std::string(component);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  // When several entries differ only in case, the first in directory order is taken.
  while (dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, component)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

Renamed FailedRename(int error) {
  return error == ENOSPC || error == EDQUOT ? Renamed::kDiskFull : Renamed::kFailed;
}

// A test's disk fault that lets no rename through.
bool RenameFailsOn(const DiskFault* fault) {
  return fault != nullptr && fault->renameFails;
}

// A directory is refused up front. O_CLOEXEC keeps the descriptor from child programs, and
// O_NOCTTY keeps a terminal from becoming the controlling one. The File keeps the name as given,
// not as resolved.
File OpenWith(std::string_view name, int flags, DiskFault* fault = nullptr) {
  std::string path = ResolvePath(name);
  if (IsDirectory(path)) return {};
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return {};
  return File(fd, std::string(name), fault);
}

}  // namespace

std::string DirectoryPart(std::string_view name) {
  // Example: "a/b/c.txt" gives "a/b/", "/x" gives "/", and "x" gives empty.
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(name.substr(0, slash + 1));
}

std::string ResolvePath(std::string_view name) {
  std::string resolved;
  size_t start = 0;
  // A leading '/' goes in first, so the first component is matched in the root rather than the
  // current directory.
  if (!name.empty() && name[0] == '/') {
    resolved.push_back('/');
    start = 1;
  }
  bool matching = true;
  // Example: with "dir/file.txt" on disk, "Dir/File.TXT" resolves "Dir" in the current directory
  // to "dir", then "File.TXT" in "dir/" to "file.txt". The <= lets an empty last component after a
  // trailing '/' through.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view component = name.substr(start, end - start);
    bool last = end == name.size();
    if (component.empty() || component == "." || component == "..") {
      resolved += component;
    } else if (matching) {
      std::string match = MatchInDirectory(resolved, component);
      if (match.empty()) {
        // No entry has this spelling, so nothing below it can exist, and later components are no
        // longer looked up.
        matching = false;
        resolved += component;
      } else {
        resolved += match;
      }
    } else {
      resolved += component;
    }
    if (last) break;
    resolved += '/';
    start = end + 1;
  }
  return resolved;
}

bool FileExists(std::string_view name) {
  std::string path = ResolvePath(name);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool SameFile(std::string_view a, std::string_view b) {
  struct stat first {}, second {};
  if (::stat(ResolvePath(a).c_str(), &first) != 0) return false;
  if (::stat(ResolvePath(b).c_str(), &second) != 0) return false;
  // Same device and inode, whatever the spelling or link.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

File OpenForReading(std::string_view name) {
  return OpenWith(name, O_RDONLY);
}

File OpenForReadingAndWriting(std::string_view name, DiskFault* fault) {
  return OpenWith(name, O_RDWR, fault);
}

File CreateFile(std::string_view name, DiskFault* fault) {
  return OpenWith(name, O_RDWR | O_CREAT | O_TRUNC, fault);
}

File CreateNewFile(std::string_view name, DiskFault* fault) {
  std::string path = ResolvePath(name);
  // O_EXCL below still refuses a name created after this check.
  if (EntryExists(path)) return {};
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return {};
  return File(fd, std::string(name), fault);
}

bool EraseFile(std::string_view name) {
  std::string path = ResolvePath(name);
  return ::unlink(path.c_str()) == 0;
}

Renamed RenameFile(std::string_view from, std::string_view to, const DiskFault* fault) {
  if (RenameFailsOn(fault)) return Renamed::kDiskFull;
  std::string source = ResolvePath(from);
  std::string target = ResolvePath(to);
  if (std::rename(source.c_str(), target.c_str()) == 0) return Renamed::kDone;
  return FailedRename(errno);
}

Renamed RenameWithoutReplacing(std::string_view from, std::string_view to,
                               const DiskFault* fault) {
  if (RenameFailsOn(fault)) return Renamed::kDiskFull;
  std::string source = ResolvePath(from);
  std::string target = ResolvePath(to);
  // EINVAL or ENOSYS means the flag or the call is not supported here; any other error is final.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return Renamed::kDone;
  }
  if (errno != EINVAL && errno != ENOSYS) return FailedRename(errno);
  // A file system without the no-replace rename: a hard link fails on an existing name
  // just as well.
  if (::link(source.c_str(), target.c_str()) != 0) return FailedRename(errno);
  ::unlink(source.c_str());
  return Renamed::kDone;
}

bool IsRegularFile(std::string_view name) {
  struct stat st {};
  return ::stat(ResolvePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(std::string_view name) {
  struct stat st {};
  return ::stat(ResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(std::string_view name) {
  const std::string path = ResolvePath(name);
  // A failing mkdir still counts when a directory stands at the path.
  return ::mkdir(path.c_str(), 0777) == 0 || IsDirectory(path);
}

bool CopyPermissions(std::string_view model, std::string_view name) {
  struct stat st {};
  if (::stat(ResolvePath(model).c_str(), &st) != 0) return false;
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  return ::chmod(ResolvePath(name).c_str(), st.st_mode & 07777) == 0;
}

std::vector<std::string> FindFilesWithAnyExtension(std::string_view stem) {
  std::vector<std::string> found;
  std::string dirName = DirectoryPart(stem);
  std::string_view base = stem.substr(dirName.size());
  std::string dir = dirName.empty() ? std::string() : ResolvePath(dirName);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return found;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    // Skips hidden entries, and with them "." and "..".
    if (entry.empty() || entry[0] == '.') continue;
    // Example: base "Song" matches "song.wav" and "SONG.tar.gz", but not "Songs.wav" (no '.' after
    // four characters) or "Song" itself.
    if (entry.size() <= base.size() || entry[base.size()] != '.') continue;
    if (!SameIgnoringCase(entry.substr(0, base.size()), base)) continue;
    if (IsDirectory(dir + std::string(entry))) continue;
    found.emplace_back(entry);
  }
  ::closedir(d);
  return found;
}

}  // namespace kwm::platform
