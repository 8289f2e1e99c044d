#pragma once
// The converter's three-line box; its title line later carries the progress bar.
#include <string>

#include "platform/console.hpp"

namespace kwm {

// "│ KWM v1.03     Tessaloom ... │": 79 columns.
std::string BannerTitleLine();
// Top border, title line, bottom border, each 79 columns and ended.
void WriteBanner(platform::Console& console);

}  // namespace kwm
