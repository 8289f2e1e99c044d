/*
 * Turns command-line names into upper-cased Text, takes a name's stem from its path, and strips
 * the "!" overwrite mark. It also searches the directory for the extension of a source given
 * without one.
 */
#include "app/file_names.hpp"

#include <vector>

#include "platform/files.hpp"

namespace kwm {

Text FileArgument(std::string_view argument) { return Text(UpperCase(argument)); }


std::string_view FileStem(std::string_view path) {
  const size_t slash = path.rfind('/');
  // Only the part after the last "/" is searched for a dot, so a dot in a directory name is no
  // extension.
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const size_t dot = path.rfind('.');
  // dot > 0 keeps ".WAV" whole; "A.B.WAV" gives "A.B".
  if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return path;
}

bool TakeOverwriteMark(Text& name) {
  // Only one trailing "!" is removed: "X!!" becomes "X!".
  if (name.empty() || name[name.size() - 1] != '!') return false;
  name = name.view().substr(0, name.size() - 1);
  return true;
}

ExtensionSearch FindSourceExtension(platform::Console& console, std::string_view stem) {
  const std::vector<std::string> found = platform::FindFilesWithAnyExtension(stem);
  // The stem's length without its directory part, so each entry's base name and dot are skipped.
  const size_t baseLength = stem.size() - platform::DirectoryPart(stem).size();
  ExtensionSearch search;
  search.matches = static_cast<int>(found.size());
  for (const std::string& entry : found) {
    // Every entry is the base name, a "." and its extension.
    search.extension = UpperCase(std::string_view(entry).substr(baseLength + 1));
    if (found.size() > 1) {
      console.Write("Found: " + std::string(stem) + "." + search.extension);
      console.EndLine();
    }
  }
  return search;
}

}  // namespace kwm
