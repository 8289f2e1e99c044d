/*
 * Takes one waiting key; only an Esc with nothing queued behind it counts.
 */
#include "midi/escape_key.hpp"

namespace kwm {

bool EscapePressed(platform::Keyboard& keyboard) {
  if (!keyboard.KeyWaiting()) return false;
  const int key = keyboard.ReadKey();
  return key == platform::kKeyEscape && !keyboard.KeyWaiting();
}

}  // namespace kwm
