#pragma once
// File kinds from names, the "!" overwrite mark, and finding the extension of a source
// named without one.
#include <string>
#include <string_view>

#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "platform/console.hpp"

namespace kwm {

// A file name as the programs take it from their command line: ASCII letters upper-cased
// (the file is then found without regard to case), everything else as given.
Text FileArgument(std::string_view argument);

// The file's own name without directory and extension: "BACKUP/007 PIANO.WAV" gives
// "007 PIANO". A name that is all extension (".WAV") is kept whole.
std::string_view FileStem(std::string_view path);

// Removes a trailing "!" from the name; true when there was one.
bool TakeOverwriteMark(Text& name);

struct ExtensionSearch {
  int matches = 0;        // files found for the name
  std::string extension;  // upper-cased; meaningful when exactly one matched
};

// Looks for files named stem + "." + anything. With several, writes one line
// "Found: " + stem + "." + extension for each, in directory order. The extension is all
// of the name after the stem and its ".", so "a.b.wav" found for A gives A.B.WAV.
ExtensionSearch FindSourceExtension(platform::Console& console, std::string_view stem);

}  // namespace kwm
