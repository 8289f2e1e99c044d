// Times kwmsend sending one file to the simulated sampler over a MIDI link paced at
// 31,250 baud: every byte takes 320 microseconds on the wire, in each direction. The
// sampler sits on the master side of a pseudo-terminal that kwmsend opens as its MIDI
// device; it answers every message the moment its last byte has arrived (handshake) or
// never (open loop).
//
// Usage: sender_bench KWMSEND FILE handshake|open
// Prints one line of figures: the dump's span (first byte of the dump header to the last
// byte of the last data packet, as they arrive) against the wire time of those bytes,
// and the sender's processor time against the wall time of its whole run. Under
// handshake it also gives the span no sender could beat: the wire time of the dump and
// of the replies, and the 50 ms pauses after the dump header's 0xF0 and 0xF7 (the pause
// per step of 600 samples falls within the link's own time).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/simulated_sampler.hpp"

namespace {

constexpr double kByteSeconds = 10.0 / 31250.0;  // start bit, 8 data bits, stop bit
constexpr double kPauseSeconds = 0.050;
constexpr double kReplyBytes = 6;

double Now() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

int OpenPseudoTerminal(std::string& slavePath) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) return -1;
  slavePath = name;
  return master;
}

pid_t StartSender(const char* program, const char* file, const std::string& device) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::setenv("KWM_MIDI_DEVICE", device.c_str(), 1);
    ::execl(program, program, file, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sender_bench KWMSEND FILE handshake|open\n");
    return 2;
  }
  const bool handshake = std::string(argv[3]) == "handshake";
  kwm::test::SimulatedSampler sampler(handshake ? kwm::test::SamplerScript::kAckAll
                                                : kwm::test::SamplerScript::kSilent);
  std::string device;
  int master = OpenPseudoTerminal(device);
  // Held open so that the link never hangs up between the sender's open and close.
  int slave = master < 0 ? -1 : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    std::perror("pseudo-terminal");
    return 1;
  }

  const double started = Now();
  pid_t pid = StartSender(argv[1], argv[2], device);
  double towardSampler = 0;                         // when the wire to the sampler is free again
  double towardSender = 0;                          // when the wire back is free again
  std::vector<std::pair<double, uint8_t>> replies;  // bytes on their way back, by arrival
  int status = 0;
  struct rusage usage {};
  for (;;) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    int timeout = 5;
    if (!replies.empty()) {
      timeout = std::clamp(static_cast<int>((replies.front().first - Now()) * 1000), 0, 5);
    }
    struct pollfd p {
      master, POLLIN, 0
    };
    if (::poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) {
      uint8_t bytes[512];
      ssize_t n = ::read(master, bytes, sizeof bytes);
      const double t = Now();
      for (ssize_t i = 0; i < n; ++i) {
        // A byte starts when it is written or when the one before it has gone out.
        towardSampler = std::max(towardSampler, t) + kByteSeconds;
        sampler.Receive(bytes[i], towardSampler);
      }
      while (!sampler.outgoing.empty()) {
        towardSender = std::max(towardSender, sampler.outgoing.front().due) + kByteSeconds;
        replies.emplace_back(towardSender, sampler.outgoing.front().byte);
        sampler.outgoing.pop_front();
      }
    }
    std::vector<uint8_t> due;
    const double t = Now();
    while (!replies.empty() && replies.front().first <= t) {
      due.push_back(replies.front().second);
      replies.erase(replies.begin());
    }
    if (!due.empty() && ::write(master, due.data(), due.size()) < 0) std::perror("reply");
  }
  const double wall = Now() - started;

  const auto header = sampler.MessagesWithSubId(0x01);
  const auto packets = sampler.MessagesWithSubId(0x02);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || header.empty() || packets.empty() ||
      sampler.checksumErrors != 0 || sampler.sequenceErrors != 0) {
    std::fprintf(stderr, "sender_bench: the dump did not go through (exit %d, %zu packets)\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1, packets.size());
    return 1;
  }
  const double span = packets.back().times.back() - header.front().times.front();
  size_t dumpBytes = header.front().bytes.size();
  for (const auto& packet : packets) dumpBytes += packet.bytes.size();
  const double wire = static_cast<double>(dumpBytes) * kByteSeconds;
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  if (std::getenv("SENDER_BENCH_GAPS") != nullptr) {
    // From the arrival of each packet's last byte to the arrival of the next one's first.
    for (size_t i = 1; i < packets.size(); ++i) {
      std::fprintf(stderr, "gap %zu %.2f ms\n", i,
                   (packets[i].times.front() - packets[i - 1].times.back()) * 1000);
    }
  }
  double floor = 0;
  if (handshake) {
    const double replies = static_cast<double>(1 + packets.size()) * kReplyBytes * kByteSeconds;
    floor = wire + replies + 2 * kPauseSeconds;
  }
  std::string source = argv[2];
  source = source.substr(source.find_last_of('.') + 1);
  std::printf("%s, %s|%zu|%zu|%.3f|%.3f|%.3f|%.4f|%.3f\n", handshake ? "handshake" : "open loop",
              source.c_str(), packets.size(), dumpBytes, wire, span, wall, cpu, floor);
  ::close(slave);
  ::close(master);
  return 0;
}
