#pragma once
// A simulated sampler on the master side of a pseudo-terminal, run by a thread of the
// test; the program under test opens DevicePath() (set KWM_MIDI_DEVICE to it). Time is
// seconds on the monotonic clock since the link started. Shared by the sampler that
// answers dumps and the one that sends them: Sampler takes Receive(byte, time), keeps
// an `outgoing` queue of {due, byte} and may have Tick(time).
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/pseudo_terminal.hpp"

namespace kwm::test {

template <class Sampler>
class PtyLink {
 public:
  explicit PtyLink(Sampler sampler) : sampler_(std::move(sampler)), start_(Steady()) {
    PseudoTerminal terminal = OpenPseudoTerminal();
    if (terminal.master < 0) throw std::runtime_error("no pseudo-terminal");
    master_ = terminal.master;
    slave_ = terminal.slave;
    path_ = terminal.path;
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyLink() {
    HangUp();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  const std::string& DevicePath() const { return path_; }
  // A descriptor of the terminal side, to look at its mode.
  int TerminalFd() const { return slave_; }

  // Runs f with the sampler, safely against the thread.
  template <class F>
  auto With(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(sampler_);
  }

  // Waits until done(sampler) holds; false when it does not within the time.
  bool WaitUntil(const std::function<bool(const Sampler&)>& done, double seconds) {
    const double until = Now() + seconds;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done(sampler_)) return true;
      }
      if (Now() > until) return false;
      ::usleep(2000);
    }
  }

  // Sends bytes to the interface at once, after whatever is already queued.
  void Send(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    double at = Now();
    if (!sampler_.outgoing.empty()) at = std::max(at, sampler_.outgoing.back().due);
    for (uint8_t byte : bytes) sampler_.outgoing.push_back({at, byte});
  }

  // Closes the master side: the device hangs up.
  void HangUp() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  double Now() const { return Steady() - start_; }

 private:
  static double Steady() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }

  void Run() {
    uint8_t buffer[512];
    std::vector<uint8_t> out;
    while (!stop_) {
      // Until the next byte is due, at most 5 ms; to the microsecond, so that a paced
      // sampler sleeps between its bytes instead of spinning.
      double wait = 0.005;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sampler_.outgoing.empty()) {
          wait = std::clamp(sampler_.outgoing.front().due - Now(), 0.0, 0.005);
        }
      }
      const struct timespec timeout {
        0, static_cast<long>(wait * 1e9)
      };
      struct pollfd p {
        master_, POLLIN, 0
      };
      int ready = ::ppoll(&p, 1, &timeout, nullptr);
      if (ready > 0 && (p.revents & POLLIN)) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          double t = Now();
          for (ssize_t i = 0; i < n; ++i) sampler_.Receive(buffer[i], t);
        }
      } else if (ready > 0) {
        ::usleep(1000);  // an error or hang-up: nothing to read, do not spin
      }
      out.clear();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        double now = Now();
        if constexpr (requires(Sampler& s) { s.Tick(now); }) sampler_.Tick(now);
        while (!sampler_.outgoing.empty() && sampler_.outgoing.front().due <= now) {
          out.push_back(sampler_.outgoing.front().byte);
          sampler_.outgoing.pop_front();
        }
      }
      if (!out.empty()) {
        ssize_t ignored = ::write(master_, out.data(), out.size());
        (void)ignored;
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::mutex mutex_;
  Sampler sampler_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  double start_ = 0;
};

}  // namespace kwm::test
