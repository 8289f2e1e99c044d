#include "web/bindings/web_host.hpp"

#include <emscripten.h>

#include <ctime>

#include "platform/display_text.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"

namespace kwm::platform {

// No terminal in a browser: nothing to restore when a run ends.
void RestoreTerminal() {}

}  // namespace kwm::platform

namespace kwm::web {
namespace {

// Plain text as the programs write it into a file: UTF-8, no colours.
class TextConsole final : public platform::Console {
 public:
  void Write(std::string_view text) override { text_ += platform::ToDisplayText(text); }
  void EndLine() override {
    text_ += '\n';
    ++row_;
  }
  void ClearToEndOfLine() override {}
  uint8_t Attribute() const override { return attribute_; }
  void SetAttribute(uint8_t attribute) override { attribute_ = attribute; }
  void SetCellAttributes(int, int, int, uint8_t) override {}
  int CursorRow() const override { return row_; }
  bool IsMonochrome() const override { return false; }
  bool IsInteractive() const override { return false; }
  void Flush() override {}

  void Clear() {
    text_.clear();
    row_ = 1;
  }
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
  double Seconds() override { return emscripten_get_now() / 1000.0; }
  platform::Date Today() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

// The page's services. The page has no main to own them: they last as long as the module,
// and every run gets them passed in.
class PageHost {
 public:
  TextConsole console;
  NoKeyboard keyboard;
  BrowserClock clock;
  const platform::Host services{console, keyboard, clock};
};

PageHost& ThePageHost() {
  static PageHost host;
  return host;
}

}  // namespace

int RunCaptured(const std::function<int(const platform::Host&)>& body) {
  PageHost& page = ThePageHost();
  page.console.Clear();
  return body(page.services);
}

int RunReported(const std::function<Outcome(const platform::Host&)>& body, HelpPage showHelp) {
  return RunCaptured([&](const platform::Host& host) {
    const Outcome outcome = body(host);
    if (outcome.ok()) return platform::kExitSuccess;
    return ReportStop(outcome.stop(), host.console, showHelp, "kwm");
  });
}

const std::string& RunOutput() {
  return ThePageHost().console.Text();
}

std::string ErrorLine() {
  const std::string& text = RunOutput();
  for (std::string_view start : {"Error: ", "Runtime error: "}) {
    size_t at = text.rfind(start);
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) {
      return text.substr(at, text.find('\n', at) - at);
    }
  }
  return {};
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    size_t end = text.find('\n');
    items.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return items;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '\n') {
      json += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

}  // namespace kwm::web
