#pragma once
// The page's host for the portable code: a console that keeps the text a run writes, a
// keyboard without keys (the page ends transfers by itself) and the browser's clock.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/stop.hpp"
#include "app/stop_report.hpp"
#include "platform/host.hpp"

namespace kwm::web {

// Plain text as the programs write it into a file: UTF-8, no colours.
class TextConsole final : public platform::Console {
 public:
  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override {}
  uint8_t Attribute() const override { return attribute_; }
  void SetAttribute(uint8_t attribute) override { attribute_ = attribute; }
  void SetCellAttributes(int, int, int, uint8_t) override {}
  int CursorRow() const override { return row_; }
  bool IsMonochrome() const override { return false; }
  bool IsInteractive() const override { return false; }
  void Flush() override {}

  void Clear();
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  int row_ = 1;
  uint8_t attribute_ = platform::kAttrNormal;
};

class NoKeyboard final : public platform::Keyboard {
 public:
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return -1; }
};

class BrowserClock final : public platform::Clock {
 public:
  // Nothing in the page waits: its timers drive the transfers.
  void WaitMilliseconds(int) override {}
  double Seconds() override;
  platform::Date Today() override;
};

// The page's services, which every run gets passed in. Runs refer to its members, so it
// stays where it was made.
class PageHost {
 public:
  PageHost() = default;
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // Runs body on these services and gives the exit status it gives; the text the run
  // wrote on the console is in Output() until the next run.
  int RunCaptured(const std::function<int(const platform::Host&)>& body);
  // As RunCaptured, for a body that gives its stop back: the stop is reported on the
  // console as the programs report theirs, and gives the exit code.
  int RunReported(const std::function<Outcome(const platform::Host&)>& body, HelpPage showHelp);

  const std::string& Output() const { return console_.Text(); }
  // The "Error: ..." or "Runtime error: ..." line of the last run's output, empty without one.
  std::string ErrorLine() const;

 private:
  TextConsole console_;
  NoKeyboard keyboard_;
  BrowserClock clock_;
  const platform::Host services_{console_, keyboard_, clock_};
};

// The page hands over a command line one argument a line.
std::vector<std::string> SplitLines(std::string_view text);

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace kwm::web
