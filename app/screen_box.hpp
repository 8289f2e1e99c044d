#pragma once
// The box that frames every program's banner and help page: 79 columns, "│" edges and
// "─" borders around 77 columns of text.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace kwm {

// "┌", 77 times "─", "┐".
std::string BoxTop();
// "└", 77 times "─", "┘".
std::string BoxBottom();
// "│", the text cut or padded with blanks to 77 columns, "│".
std::string BoxLine(std::string_view inside);
// The top border, the given box lines, the bottom border, each written and ended.
void WriteBox(platform::Console& console, std::initializer_list<std::string_view> lines);

}  // namespace kwm
