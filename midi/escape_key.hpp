#pragma once
// The key that ends a transfer: Esc alone. An arrow key sends Esc with more bytes behind
// it, which is no Esc; any other key is swallowed and changes nothing.
#include "platform/keyboard.hpp"

namespace kwm {

// Takes one waiting key: true when it is Esc with no further key waiting behind it. False,
// and nothing taken, when no key is waiting.
bool EscapePressed(platform::Keyboard& keyboard);

}  // namespace kwm
