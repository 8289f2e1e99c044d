#pragma once
// In-memory console, keyboard and clock for unit tests.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace kwm::test {

class FakeConsole final : public platform::Console {
 public:
  struct CellPaint {
    int row, column, count;
    uint8_t attribute;
    bool operator==(const CellPaint&) const = default;
  };
  // One Write call with the row and attribute it was made in.
  struct WriteCall {
    int row;
    std::string text;
    uint8_t attribute;
  };
  void Write(std::string_view text) override {
    lines.back() += std::string(text);
    writes.push_back({CursorRow(), std::string(text), attribute});
  }
  void EndLine() override { lines.emplace_back(); }
  void ClearToEndOfLine() override { ++clears; }
  uint8_t Attribute() const override { return attribute; }
  void SetAttribute(uint8_t a) override { attribute = a; }
  void SetCellAttributes(int row, int column, int count, uint8_t a) override {
    paints.push_back({row, column, count, a});
  }
  int CursorRow() const override { return static_cast<int>(lines.size()); }
  bool IsMonochrome() const override { return monochrome; }
  bool IsInteractive() const override { return interactive; }
  void Flush() override {}

  // Everything written, lines joined with "\n".
  std::string Text() const;
  // The finished lines: everything before the cursor's line.
  std::vector<std::string> FinishedLines() const { return {lines.begin(), lines.end() - 1}; }

  std::vector<std::string> lines{std::string()};
  std::vector<WriteCall> writes;
  std::vector<CellPaint> paints;
  uint8_t attribute = 7;
  int clears = 0;
  bool monochrome = false;
  bool interactive = true;
};

class FakeKeyboard final : public platform::Keyboard {
 public:
  bool KeyWaiting() override { return !keys.empty(); }
  int ReadKey() override {
    if (keys.empty()) return -1;
    int k = keys.front();
    keys.pop_front();
    return k;
  }
  std::deque<int> keys;
};

// Time moves only when the program waits (or a test advances it).
class FakeClock final : public platform::Clock {
 public:
  void WaitMilliseconds(int ms) override {
    waits.push_back(ms);
    now += ms / 1000.0;
    if (onWait) onWait(ms);
  }
  double Seconds() override { return now; }
  platform::Date Today() override { return today; }
  double now = 1000.0;
  std::vector<int> waits;
  std::function<void(int)> onWait;  // called after each wait, e.g. to raise a break in it
  platform::Date today{1994, 3, 5};
};

// The places where a write can fail in a file of `size` bytes: its first byte, inside the
// data, its last byte, and the rename that gives it its name.
struct WriteFailure {
  const char* where;
  int64_t failAt;
  bool renameFails;
};
inline std::vector<WriteFailure> WriteFailures(int64_t size) {
  return {{"first header byte", 0, false},
          {"inside the data", size / 2, false},
          {"last byte", size - 1, false},
          {"rename", -1, true}};
}

// The three fakes, and a disk that fills up when a test sets its fault, as the host a test
// passes to the code it runs.
class FakeHost {
 public:
  FakeHost() = default;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  const platform::Host& Services() const { return services_; }

  FakeConsole console;
  FakeKeyboard keyboard;
  FakeClock clock;
  platform::DiskFault disk;

 private:
  platform::Host services_{console, keyboard, clock, &disk};
};

}  // namespace kwm::test
