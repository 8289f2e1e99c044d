/*
 * Implements the page's host: the console keeps each run's text as display text and counts rows,
 * the clock reads the browser's timer and local date, and the runs clear the console before each
 * body. Also splits page input into lines and quotes text for JSON.
 */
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

void TextConsole::Write(std::string_view text) {
  text_ += platform::ToDisplayText(text);
}

void TextConsole::EndLine() {
  text_ += '\n';
  ++row_;
}

void TextConsole::Clear() {
  text_.clear();
  row_ = 1;
}

double BrowserClock::Seconds() {
  return emscripten_get_now() / 1000.0;
}

platform::Date BrowserClock::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int PageHost::RunCaptured(const std::function<int(const platform::Host&)>& body) {
  // Clearing first makes Output() and ErrorLine() show only this run's text.
  console_.Clear();
  return body(services_);
}

int PageHost::RunReported(const std::function<Outcome(const platform::Host&)>& body,
                          HelpPage showHelp) {
  return RunCaptured([&](const platform::Host& host) {
    const Outcome outcome = body(host);
    if (outcome.ok()) return platform::kExitSuccess;
    return ReportStop(outcome.stop(), host.console, showHelp, "kwm");
  });
}

std::string PageHost::ErrorLine() const {
  const std::string& text = Output();
  // "Error: " is tried first, so its last occurrence wins over any "Runtime error: ", and a match
  // counts only at a line start.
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
    // A trailing newline adds no empty item: "a\nb\n" gives "a" and "b".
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
    // Only newline, quote and backslash are escaped; other control characters pass unchanged.
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

}  // namespace kwm::web
