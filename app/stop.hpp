#pragma once
// How a run ends before its work is done, carried as a value up to the program's driver,
// which reports it. Nothing below the driver prints a stop or ends the process.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/process.hpp"

namespace kwm {

struct Stop {
  enum class Kind {
    kError,     // "Error: <text>", status 2
    kHardware,  // "ERROR: Hardware failure.", status 2
    kRuntime,   // "Runtime error: <text> (<file>)" on standard error, status 2
    kHelp,      // the help page of the upper-cased key <text>, status 0
    kNotice,    // <text> as one line on the console (a version line), status 0
    kQuiet,     // nothing more to report (what there was to say is out); <status>
  };
  Kind kind = Kind::kError;
  std::string text;
  std::string file;
  int status = platform::kExitError;
};

Stop ErrorStop(std::string message);
Stop HardwareStop();
Stop RuntimeStop(std::string reason, std::string file);
Stop HelpStop(std::string key);
Stop NoticeStop(std::string line);
Stop QuietStop(int status);

// What a step that gives nothing back returns: ok, or the stop of the run.
//   if (Outcome step = OpenFiles(run); !step.ok()) return step;
class [[nodiscard]] Outcome {
 public:
  Outcome() = default;
  Outcome(Stop stop) : stop_(std::move(stop)) {}  // NOLINT: a stop is an outcome
  bool ok() const { return !stop_.has_value(); }
  const Stop& stop() const { return *stop_; }
  Stop& stop() { return *stop_; }

 private:
  std::optional<Stop> stop_;
};

// A value, or the stop of the run that kept it from being made.
//   Result<Header> header = ReadIt(); if (!header.ok()) return header.stop();
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : content_(std::move(value)) {}  // NOLINT
  Result(Stop stop) : content_(std::move(stop)) {}  // NOLINT
  bool ok() const { return content_.index() == 0; }
  T& operator*() { return std::get<0>(content_); }
  const T& operator*() const { return std::get<0>(content_); }
  T* operator->() { return &std::get<0>(content_); }
  const T* operator->() const { return &std::get<0>(content_); }
  const Stop& stop() const { return std::get<1>(content_); }

 private:
  std::variant<T, Stop> content_;
};

}  // namespace kwm
