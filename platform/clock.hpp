#pragma once
namespace kwm::platform {

struct Date {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void WaitMilliseconds(int ms) = 0;
  // A monotonic time in seconds, for time limits.
  virtual double Seconds() = 0;
  // The local date.
  virtual Date Today() = 0;
};

}  // namespace kwm::platform
