/*
 * Creates a new temporary file in the edited file's directory, trying the numbers 0 to 999 in
 * turn, and records the chosen name in temporaryName.
 */
#include "converter/temporary_file.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "platform/files.hpp"

namespace kwm {

platform::File CreateTemporaryFile(std::string_view editedName, Text& temporaryName) {
  const std::string directory = platform::DirectoryPart(editedName);
  for (int number = 0; number <= 999; ++number) {
    const std::string name = directory + "KWM$TEMP." + NumberText(number, 3, '0');
    if (platform::FileExists(name)) continue;
    platform::File file = platform::CreateNewFile(name);
    if (file.IsOpen()) {
      temporaryName.Assign(name);
      return file;
    }
    // Taken since the look a moment ago: try the next number.
    if (platform::FileExists(name)) continue;
    // A name that is still free but cannot be created ends the search with a fatal error.
    FatalError("Unable to edit file (" + name + ").");
  }
  FatalError("Error creating tempotary file.");
}

}  // namespace kwm
