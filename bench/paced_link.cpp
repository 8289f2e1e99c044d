#include "bench/paced_link.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "tests/support/pseudo_terminal.hpp"

namespace kwm::bench {
namespace {

// The longest wait, so that the end of the program is noticed promptly.
constexpr double kLongestWait = 0.005;
// How long before an exact time a wait stops sleeping.
constexpr double kWakeAhead = 0.0002;
// A low real-time priority: above every ordinary process, below the system's own threads.
constexpr int kSamplerPriority = 10;

}  // namespace

double Now() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

bool ProgramOnLink::Open() {
  test::PseudoTerminal link = test::OpenPseudoTerminal();
  master_ = link.master;
  slave_ = link.slave;
  device_ = link.path;
  if (slave_ < 0) std::perror("pseudo-terminal");
  return slave_ >= 0;
}

ProgramOnLink::~ProgramOnLink() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool ProgramOnLink::Start(const char* program, const std::string& argument) {
  pid_ = ::fork();
  if (pid_ == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::setenv("KWM_MIDI_DEVICE", device_.c_str(), 1);
    ::execl(program, program, argument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) {
    std::perror("fork");
    return false;
  }
  // The sampler stands for a device of its own: it wakes at the due time of a byte, not
  // up to the default 50 microseconds after it, and where the system allows it, ahead of
  // the other work of the machine. The program keeps its ordinary scheduling (the child
  // was forked before) and so meets the machine's load as a user's run would.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  struct sched_param priority {};
  priority.sched_priority = kSamplerPriority;
  if (::sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
    std::fprintf(stderr,
                 "bench: the simulated sampler runs at ordinary priority (no real-time "
                 "scheduling allowed): its own delays on a busy machine count in the times\n");
  }
  return true;
}

bool ProgramOnLink::Running() {
  if (pid_ <= 0) return false;
  if (::wait4(pid_, &status_, WNOHANG, &usage_) != pid_) return true;
  pid_ = 0;
  return false;
}

size_t ProgramOnLink::Read(double until, bool exactly, uint8_t* bytes, size_t capacity) {
  // A wake-up from a sleep comes some tens of microseconds late: to be on time exactly,
  // the wait sleeps until a little before and passes the rest on the clock.
  const double wakeAt = exactly ? until - kWakeAhead : until;
  const double wait = std::clamp(wakeAt - Now(), 0.0, kLongestWait);
  struct timespec timeout {
    0, static_cast<long>(std::lround(wait * 1e9))
  };
  struct pollfd p {
    master_, POLLIN, 0
  };
  const int ready = ::ppoll(&p, 1, &timeout, nullptr);
  if (ready <= 0 || (p.revents & POLLIN) == 0) {
    if (exactly && Now() >= wakeAt) {
      while (Now() < until) {
      }
    }
    return 0;
  }
  const ssize_t n = ::read(master_, bytes, capacity);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void ProgramOnLink::Write(const std::vector<uint8_t>& bytes) {
  if (!bytes.empty() && ::write(master_, bytes.data(), bytes.size()) < 0) std::perror("link");
}

int ProgramOnLink::ExitCode() const {
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

double ProgramOnLink::CpuSeconds() const {
  return static_cast<double>(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
         static_cast<double>(usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) / 1e6;
}

}  // namespace kwm::bench
