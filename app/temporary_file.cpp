/*
 * Finds and exclusively creates the first free temporary name beside a given file, trying
 * KWM$TEMP.000 up to KWM$TEMP.999 in that file's directory. CreateFirstFree does the search and
 * reports one of three outcomes. The two public functions share it and differ only in what a
 * failure gives: one returns the file as it stands, the other turns each outcome into a stop with
 * its own message.
 */
#include "app/temporary_file.hpp"

#include <string>

#include "platform/files.hpp"

namespace kwm {

namespace {

enum class Creation { kCreated, kAllTaken, kFailed };

Creation CreateFirstFree(std::string_view besideName, Text& temporaryName, platform::File& file,
                        std::string& failedName, platform::DiskFault* fault) {
  const std::string directory = platform::DirectoryPart(besideName);
  for (int number = 0; number <= 999; ++number) {
    // Example: number 7 in directory "D/" gives "D/KWM$TEMP.007"; at most 1000 names are tried.
    const std::string name = directory + "KWM$TEMP." + NumberText(number, 3, '0');
    if (platform::FileExists(name)) continue;
    file = platform::CreateNewFile(name, fault);
    if (file.IsOpen()) {
      temporaryName.Assign(name);
      return Creation::kCreated;
    }
    // Taken since the look a moment ago: try the next number.
    if (platform::FileExists(name)) continue;
    // The create failed while the name is still free, so this is not a race with another process;
    // the search stops instead of trying later numbers.
    failedName = name;
    return Creation::kFailed;
  }
  return Creation::kAllTaken;
}

}  // namespace

platform::File TryCreateTemporaryFile(std::string_view besideName, Text& temporaryName,
                                     platform::DiskFault* fault) {
  platform::File file;
  std::string failedName;
  // The outcome is dropped: the returned file is open only when a name was created.
  CreateFirstFree(besideName, temporaryName, file, failedName, fault);
  return file;
}

Result<platform::File> CreateTemporaryFile(std::string_view editedName, Text& temporaryName,
                                           platform::DiskFault* fault) {
  platform::File file;
  std::string failedName;
  switch (CreateFirstFree(editedName, temporaryName, file, failedName, fault)) {
    case Creation::kCreated:
      return file;
    case Creation::kFailed:
      return ErrorStop("Unable to edit file (" + failedName + ").");
    case Creation::kAllTaken:
      break;
  }
  return ErrorStop("Error creating tempotary file.");
}

}  // namespace kwm
