#include "converter/banner.hpp"

#include "app/screen_box.hpp"

namespace kwm {

std::string BannerTitleLine() {
  // Column 1 the frame, "KWM v1.03" from column 3, "Tessaloom" from column 17.
  return BoxLine(" KWM v1.03     Tessaloom");
}

void WriteBanner(platform::Console& console) {
  WriteBox(console, {BannerTitleLine()});
}

}  // namespace kwm
