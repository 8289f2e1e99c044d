#pragma once
namespace kwm::platform {

inline constexpr int kKeyEscape = 27;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Whether a key is waiting, without taking it.
  virtual bool KeyWaiting() = 0;
  // Takes one waiting key (one byte); -1 when none is waiting.
  virtual int ReadKey() = 0;
};

}  // namespace kwm::platform
