#include "converter/banner.hpp"

#include "platform/host.hpp"

namespace kwm {
namespace {

constexpr int kInnerWidth = 77;

std::string Border(std::string_view left, std::string_view right) {
  std::string line(left);
  for (int i = 0; i < kInnerWidth; ++i) line += "─";
  line += right;
  return line;
}

}  // namespace

std::string BannerTitleLine() {
  // Column 1 the frame, "KWM v1.03" from column 3, "Tessaloom" from column 17.
  std::string inside = " KWM v1.03     Tessaloom";
  inside.resize(kInnerWidth, ' ');
  return "│" + inside + "│";
}

void WriteBanner() {
  auto& console = platform::TheConsole();
  console.Write(Border("┌", "┐"));
  console.EndLine();
  console.Write(BannerTitleLine());
  console.EndLine();
  console.Write(Border("└", "┘"));
  console.EndLine();
}

}  // namespace kwm
